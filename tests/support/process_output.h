#pragma once
// Reading what a child process printed.
#include <QString>

// The number after `word` on a line of its own in `output` (a moment the
// window driver prints, such as "closing 1234"); -1 when missing.
qint64 stamp(const QString& output, const QString& word);
