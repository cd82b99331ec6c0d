/*
 * Wraps one store write so that its caller handles three outcomes: nothing on success, advice to
 * show, or an exception that goes on upwards.
 */
#include "app/store_write.h"

#include "log/logs_configs.h"
#include "workers/failure_text.h"

#include <exception>

std::optional<QString> store_write_failure(const QString& store_path, const std::function<void()>& write,
                                           const QString& then)
{
    try {
        write();
        return std::nullopt;
    } catch (const DatabaseError& error) {
        const StoreFailure failure = store_failure_of(error);
        // The bare throw passes on the same exception, so outer handlers still see its full type.
        if (failure == StoreFailure::other)
            throw;
        const QString advice = store_failure_advice(failure, store_path) + QLatin1Char(' ') + then;
        log_error(advice + QStringLiteral(" Код ошибки:\n ") +
                  failure_text(std::current_exception(), FailureAudience::log));
        return advice;
    }
}
