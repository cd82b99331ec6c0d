#pragma once
// The critical-error handler: the last stop of a failure in the user-interface
// thread that no other handler takes.
#include "workers/failure_text.h"

#include <QString>

inline const QString CRITICAL_ERROR_TITLE = QStringLiteral("Критическая ошибка");
inline const QString CRITICAL_ERROR_TEXT = QStringLiteral(
    "Критическая ошибка в ходе выполнения программы. Перезапустите программу и повторите попытку.\nКод ошибки: ");

// Shows the critical box (modal, no owner) with the report and then asks the
// application to quit with status 0, first telling it with a QEvent::Quit.
// Writes no log record; never throws.
void show_critical_error(const QString& report);
