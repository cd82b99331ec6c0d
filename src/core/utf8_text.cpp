#include "core/utf8_text.h"

#include <QTextCodec>

#include <cstring>

Utf8Text decode_utf8(const char* data, int size)
{
    static QTextCodec* const utf8 = QTextCodec::codecForMib(106);
    // IgnoreHeader keeps a byte-order mark as a character.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    Utf8Text result;
    result.text = utf8->toUnicode(data, size, &state);
    result.valid = state.invalidChars == 0 && state.remainingChars == 0;
    return result;
}

bool is_utf8(const char* data, int size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* const end = p + size;
    while (p < end) {
        // Runs of ASCII, the bulk of an export file, eight bytes at a time.
        quint64 word = 0;
        while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ULL) == 0))
            p += 8;
        if (p == end)
            break;
        const unsigned lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // As the decoder refuses: a lead byte that starts no sequence or an
        // over-long one, a missing continuation, a surrogate half, a code
        // point beyond U+10FFFF.
        int length = 0;
        char32_t code = 0;
        char32_t lowest = 0;
        if (lead < 0xC2)
            return false;
        if (lead < 0xE0) {
            length = 2;
            code = lead & 0x1F;
            lowest = 0x80;
        } else if (lead < 0xF0) {
            length = 3;
            code = lead & 0x0F;
            lowest = 0x800;
        } else if (lead < 0xF5) {
            length = 4;
            code = lead & 0x07;
            lowest = 0x10000;
        } else {
            return false;
        }
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        p += length;
    }
    return true;
}
