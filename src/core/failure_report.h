#pragma once
// The text of a failure for a report: what a box or a message shows of an
// exception that reached a handler of last resort.
#include <QString>

#include <exception>

// The failure report: `trace` (where the failure arose, innermost last; may be
// empty), then one line with the failure's kind and message: the kind name
// and `message` for the program's own kinds, the type name and what() for a
// standard exception, "unknown" for anything else.
QString failure_report(std::exception_ptr failure, const QString& trace = QString());
