/*
 * Cuts raw bytes into lines: split_lines calls find_line_break again and again, moving on by
 * `next`.
 */
#include "core/text_lines.h"

#include <algorithm>

std::optional<LineBreak> find_line_break(const char* data, int size, bool at_end)
{
    const char* end = data + size;
    const char* found = std::find_if(data, end, [](char c) { return c == '\n' || c == '\r'; });
    const int length = int(found - data);
    if (found == end) {
        if (at_end && size > 0)
            return LineBreak{length, size};
        return std::nullopt;
    }
    // Must come before the look at found[1], which would otherwise lie past the end.
    if (*found == '\r' && found + 1 == end)
        return at_end ? std::optional<LineBreak>(LineBreak{length, size}) : std::nullopt;
    const bool cr_lf = *found == '\r' && found[1] == '\n';
    // "ab\r\ncd" gives length 2 and next 4.
    return LineBreak{length, length + (cr_lf ? 2 : 1)};
}

QList<QByteArray> split_lines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    int start = 0;
    // `next` is at least 1, so the loop advances until no bytes remain.
    while (const auto line = find_line_break(bytes.constData() + start, bytes.size() - start, true)) {
        lines.append(bytes.mid(start, line->length));
        start += line->next;
    }
    return lines;
}
