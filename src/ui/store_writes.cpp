#include "ui/store_writes.h"

#include "log/logs_configs.h"
#include "store/store_failures.h"
#include "workers/failure_text.h"

#include <QMessageBox>

bool write_store(QWidget* parent, const QString& store_path, const std::function<void()>& write, const QString& then)
{
    try {
        write();
        return true;
    } catch (const DatabaseError& error) {
        const StoreFailure failure = store_failure_of(error);
        if (failure == StoreFailure::other)
            throw;
        const QString advice =
            store_failure_advice(failure, store_path) + QLatin1Char(' ') + then;
        log_error(advice + QStringLiteral(" Код ошибки:\n ") +
                  failure_text(std::current_exception(), FailureAudience::log));
        QMessageBox::warning(parent, QStringLiteral("Ошибка"), advice);
        return false;
    }
}
