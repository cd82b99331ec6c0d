#pragma once
// The critical-error handler: the last stop of a failure in the user-interface
// thread that no other handler takes.
#include <QString>

#include <exception>

inline const QString CRITICAL_ERROR_TITLE = QStringLiteral("Критическая ошибка");
inline const QString CRITICAL_ERROR_TEXT = QStringLiteral(
    "Критическая ошибка в ходе выполнения программы. Перезапустите программу и повторите попытку.\nКод ошибки: ");

// The failure report: `trace` (where the failure arose, innermost last; may be
// empty), then one line with the failure's kind and message: the kind name
// and `message` for the program's own kinds, the type name and what() for a
// standard exception, "unknown" for anything else.
QString failure_report(std::exception_ptr failure, const QString& trace = QString());

// Shows the critical box (modal, no owner) with the report and then asks the
// application to quit with status 0. Writes no log record; never throws.
void show_critical_error(const QString& report);
