/*
 * Turns a held exception into text by rethrowing it and letting the catch clauses sort it by type.
 * failure_text swaps a null pointer for a placeholder first, so the helpers can rethrow without
 * checking. Each helper catches what it rethrows, so the failure itself never leaves this code.
 * The report and store-opening texts both end in kind_and_message, which gets type names from
 * readable_type_name.
 */
#include "workers/failure_text.h"

#include "core/events_codes.h"
#include "core/exceptions.h"
#include "device/decoding.h"
#include "store/crud.h"
#include "store/store_failures.h"

#include <QDir>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace {

QString readable_type_name(const std::type_info& type)
{
#if defined(__GNUG__)
    int status = 0;
    // The demangler returns a malloc'ed buffer that the caller owns, so it is released with free,
    // not delete.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    if (status == 0 && name)
        return QString::fromLatin1(name.get());
    return QString::fromLatin1(type.name());
#else
    QString name = QString::fromLatin1(type.name());
    for (const auto prefix : {QStringLiteral("class "), QStringLiteral("struct ")})
        if (name.startsWith(prefix))
            return name.mid(prefix.size());
    return name;
#endif
}

QString log_text(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MZOReadingError& error) {
        return error.message;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("неизвестная ошибка");
    }
}

QString user_text(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MZOReadingError& error) {
        return error.message;
    } catch (const RecordDecodingError&) {
        return RECORD_DECODING_ERROR_MSG;
    } catch (const MissingEventCodeError& error) {
        // The code fills %1 first; the two-argument arg then fills %2 and %3 in one pass, so a
        // percent sign in a file name is not taken for a place marker.
        return MISSING_EVENT_CODE_ERROR_MSG.arg(error.event_code).arg(PVN_MESSAGES_FILE, MZO_MESSAGES_FILE);
    } catch (const DatabaseError&) {
        return DATABASE_ERROR_MSG;
    } catch (...) {
        return UNEXPECTED_ERROR_MSG;
    }
}

QString kind_and_message(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MZOReadingError& error) {
        return QString::fromLatin1(error.kind()) + QStringLiteral(": ") + error.message;
    } catch (const std::exception& error) {
        // typeid on a reference gives the thrown type, not std::exception: a
        // std::runtime_error("x") reads "std::runtime_error: x".
        return readable_type_name(typeid(error)) + QStringLiteral(": ") + QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

QString store_opening_text(const std::exception_ptr& failure, const QString& store_path)
{
    // Stays empty for anything but a DatabaseError; the text then goes straight from the path to
    // the error code, without the restart hint.
    QString advice;
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError& error) {
        advice = store_failure_advice(store_failure_of(error), store_path);
    } catch (...) {
    }
    return QStringLiteral("Не удалось открыть базу данных %1. ").arg(QDir::toNativeSeparators(store_path)) +
           (advice.isEmpty() ? QString() : advice + QLatin1Char(' ') + THEN_RESTART + QLatin1Char(' ')) +
           QStringLiteral("Код ошибки: ") + kind_and_message(failure);
}

}  // namespace

QString failure_text(const std::exception_ptr& failure, FailureAudience audience, const QString& context)
{
    // Rethrowing a null pointer is undefined; a stand-in that no handler
    // above claims reads as an unknown failure to every audience.
    const std::exception_ptr known = failure ? failure : std::make_exception_ptr(0);
    switch (audience) {
    case FailureAudience::log:
        return log_text(known);
    case FailureAudience::user:
        return user_text(known);
    case FailureAudience::report:
        return context.isEmpty() ? kind_and_message(known) : context + QLatin1Char('\n') + kind_and_message(known);
    case FailureAudience::store_opening:
        return store_opening_text(known, context);
    }
    // Reached only with a value outside the enumerators, since every case above returns.
    return log_text(known);
}
