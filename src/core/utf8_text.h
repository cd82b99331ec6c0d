#pragma once
// Decoding UTF-8, the one way for the message files and the export file.
#include <QByteArray>
#include <QString>

struct Utf8Text {
    QString text;
    // False when the bytes are not UTF-8: an invalid sequence, or a character
    // cut off at the end. Invalid sequences show as U+FFFD in `text`, a cut-off
    // character not at all.
    bool valid = true;
};

// A byte-order mark stays a character (U+FEFF) wherever it stands, so a mark
// in front of a message file's first code is not silently dropped.
Utf8Text decode_utf8(const char* data, int size);
inline Utf8Text decode_utf8(const QByteArray& bytes)
{
    return decode_utf8(bytes.constData(), bytes.size());
}

// The verdict of decode_utf8(data, size).valid without making the text, for
// bytes that are read without decoding where they are plain.
bool is_utf8(const char* data, int size);
