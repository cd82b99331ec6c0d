#pragma once
// Cutting text into lines, the one way for the message files and the export
// file: a line ends at LF, CR LF or CR; a line end at the very end starts no
// further line, and a last line without one still counts. Works on the bytes,
// before decoding: none of the three bytes occurs inside a UTF-8 character.
#include <QByteArray>
#include <QList>

#include <optional>

// The first line of `size` bytes at `data`: its length without its line end,
// and where the line after it starts.
struct LineBreak {
    int length = 0;
    int next = 0;
};

// `at_end`: no bytes follow the `size` given. Otherwise more may follow, so a
// line whose end is not in sight yet, or whose CR is the last byte given (it
// may be the first half of a CR LF), is not found. Nothing at the end of the
// text.
std::optional<LineBreak> find_line_break(const char* data, int size, bool at_end);

// Every line of `bytes`, without its line end.
QList<QByteArray> split_lines(const QByteArray& bytes);
