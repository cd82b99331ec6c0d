// A failure told to each audience: the log, the user, a report of last resort,
// a store that could not be opened. The window's and mzo-read's texts depend
// on these words.
#include "workers/failure_text.h"

#include "core/events_codes.h"
#include "core/exceptions.h"
#include "device/decoding.h"
#include "store/crud.h"
#include "store/store_failures.h"
#include "support/qt_printers.h"

#include <QDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The first arg() fills the lowest-numbered place with the code; the second call puts both file
// names in together, so neither name is searched for place markers.
const QString MISSING_CODE_MSG = MISSING_EVENT_CODE_ERROR_MSG.arg(9999).arg(PVN_MESSAGES_FILE, MZO_MESSAGES_FILE);

// Each row hands one exception pointer to failure_text for every audience. The rows for the store
// and for a standard exception show the split: the log keeps the cause, the user gets a general
// sentence, and the report puts the kind before the cause.
TEST(FailureText, EachFailureForEachAudience)
{
    const struct {
        const char* name;
        std::exception_ptr failure;
        // A null QString in this column or in the report column means that text is not checked, as
        // for the missing code, where just the user's sentence is compared.
        QString log;
        QString user;
        QString report;
    } cases[] = {
        {"the program's own kind", std::make_exception_ptr(PortConnectionError(PORT_CONNECTION_ERROR_MSG)),
         PORT_CONNECTION_ERROR_MSG, PORT_CONNECTION_ERROR_MSG, "PortConnectionError: " + PORT_CONNECTION_ERROR_MSG},
        {"a record that does not decode", std::make_exception_ptr(RecordDecodingError("bad date")), "bad date",
         RECORD_DECODING_ERROR_MSG, "RecordDecodingError: bad date"},
        {"a code missing from the message files", std::make_exception_ptr(MissingEventCodeError(9999)), QString(),
         MISSING_CODE_MSG, QString()},
        {"the store", std::make_exception_ptr(DatabaseError("disk I/O error", SQLITE_IOERR)), "disk I/O error",
         DATABASE_ERROR_MSG, "DatabaseError: disk I/O error"},
        {"a standard exception", std::make_exception_ptr(std::runtime_error("boom")), "boom", UNEXPECTED_ERROR_MSG,
         "std::runtime_error: boom"},
        {"anything else", std::make_exception_ptr(7), "неизвестная ошибка", UNEXPECTED_ERROR_MSG, "unknown"},
        {"no failure at all", std::exception_ptr(), "неизвестная ошибка", UNEXPECTED_ERROR_MSG, "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.log.isNull()) {
            EXPECT_EQ(failure_text(c.failure, FailureAudience::log), c.log);
        }
        EXPECT_EQ(failure_text(c.failure, FailureAudience::user), c.user);
        if (!c.report.isNull()) {
            EXPECT_EQ(failure_text(c.failure, FailureAudience::report), c.report);
            // A heading passed as the third argument comes first, on its own line, with the report
            // unchanged below it.
            EXPECT_EQ(failure_text(c.failure, FailureAudience::report, QStringLiteral("Создание главного окна")),
                      "Создание главного окна\n" + c.report);
        }
    }
}

// Covers the text for a store that would not open. Three SQLite codes have their own advice, while
// SQLITE_IOERR and an exception from outside the store go from the opening sentence straight to
// the error.
TEST(FailureText, StoreOpeningGivesTheCausesAdviceThenTheReport)
{
    const QString path = QStringLiteral("site/sqlite.db");
    const struct {
        const char* name;
        std::exception_ptr failure;
        QString advice;  // empty: none
        QString report;
    } cases[] = {
        {"busy", std::make_exception_ptr(DatabaseError("database is locked", SQLITE_BUSY)),
         store_failure_advice(StoreFailure::busy, path), "DatabaseError: database is locked"},
        {"disk full", std::make_exception_ptr(DatabaseError("database or disk is full", SQLITE_FULL)),
         store_failure_advice(StoreFailure::disk_full, path), "DatabaseError: database or disk is full"},
        {"read-only", std::make_exception_ptr(DatabaseError("attempt to write a readonly database", SQLITE_READONLY)),
         store_failure_advice(StoreFailure::read_only, path), "DatabaseError: attempt to write a readonly database"},
        {"no advice for the store", std::make_exception_ptr(DatabaseError("disk I/O error", SQLITE_IOERR)), QString(),
         "DatabaseError: disk I/O error"},
        {"not the store's", std::make_exception_ptr(std::runtime_error("boom")), QString(), "std::runtime_error: boom"},
    };
    // The path is shown with the platform's separators, so on Windows "site/sqlite.db" reads
    // "site\sqlite.db"; comparing with the raw path would fail there.
    const QString opening = QStringLiteral("Не удалось открыть базу данных %1. ").arg(QDir::toNativeSeparators(path));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The call to restart belongs to the advice. For a locked database the text is opening,
        // advice, THEN_RESTART, "Код ошибки: " and the report, with single spaces between; without
        // advice both middle parts and their spaces go.
        const QString advice =
            c.advice.isEmpty() ? QString() : c.advice + QLatin1Char(' ') + THEN_RESTART + QLatin1Char(' ');
        EXPECT_EQ(failure_text(c.failure, FailureAudience::store_opening, path),
                  opening + advice + QStringLiteral("Код ошибки: ") + c.report);
    }
}

}  // namespace
