/*
 * Turns a caught failure into text, for the log or for the user, by rethrowing it and matching its
 * type in the catch clauses.
 */
#include "workers/worker_errors.h"

#include "core/events_codes.h"
#include "core/exceptions.h"
#include "device/decoding.h"
#include "store/crud.h"

QString failure_text(const std::exception_ptr& failure)
{
    try {
        // `failure` must hold an exception: rethrowing a null pointer is undefined.
        std::rethrow_exception(failure);
    } catch (const MZOReadingError& e) {
        return e.message;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("неизвестная ошибка");
    }
}

QString worker_error_message(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const MZOReadingError& e) {
        return e.message;
    } catch (const RecordDecodingError&) {
        return RECORD_DECODING_ERROR_MSG;
    } catch (const MissingEventCodeError& e) {
        // The first arg fills %1, the lowest marker; the pair then fills %2 and %3.
        return MISSING_EVENT_CODE_ERROR_MSG.arg(e.event_code).arg(PVN_MESSAGES_FILE, MZO_MESSAGES_FILE);
    } catch (const DatabaseError&) {
        return DATABASE_ERROR_MSG;
    } catch (...) {
        // Other standard exceptions land here too, their what() left out.
        return UNEXPECTED_ERROR_MSG;
    }
}
