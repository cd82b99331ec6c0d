#pragma once
// Reading the user guide (docs/руководство-пользователя.md) and the program's
// sources, to check that the guide matches the program.
//
// The guide's message tables: every table whose header row starts with
// "| Сообщение |" (the window's messages, and mzo-read's). Their first
// column holds each message as one or more code spans (`…`): one span per
// text the program joins into the message, in the order shown. Within a
// span "…" stands for what the program fills in (a file name, a number, an
// error's details).
//
// A span is one of the program's texts when its pieces between the "…"
// marks, trimmed, occur in this order in one string literal of src/ or
// tools/mzo-read/ (*.h, *.cpp, *.h.in): literals that follow each other
// with only blanks or comments between count as one, as the compiler joins
// them; escapes are read (\n is a line end); runs of blanks and line ends
// count as one space on both sides; comments are no literals. The sources
// keep their placeholders (%1, {}) in the literal, so a piece never spans
// one; pieces shorter than two characters (a lone quote or full stop beside
// a placeholder) are not looked for.
#include <QList>
#include <QString>
#include <QStringList>

QString read_text_file(const QString& path);
QString user_guide_text();

// NAME of every picture link ![…](images/NAME.png), in order, without repeats.
QStringList guide_picture_names(const QString& guide);
// The code spans of the message tables' first column, one list per row.
QList<QStringList> guide_message_rows(const QString& guide);

// The string literals of C++ source text, as described above.
QStringList string_literals(const QString& source);
// Every string literal of the files below `src_dir`.
QStringList source_literals(const QString& src_dir);
// Whether `span` is one of the texts in `literals` (the rule above).
bool is_program_text(const QString& span, const QStringList& literals);
