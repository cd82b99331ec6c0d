#include "core/utf8_text.h"

#include <QTextCodec>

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
