#pragma once
// Readable failure output of Qt values in gtest's messages: a QString as its
// text in quotes, not as a list of 2-byte objects.
#include <QString>

#include <iosfwd>

void PrintTo(const QString& text, std::ostream* os);
