/*
 * Writes the text as UTF-8 between quotes, without escaping.
 */
#include "support/qt_printers.h"

#include <ostream>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
