#pragma once
// A failure told in words: to the user, to the log, in a report of last
// resort, or as the reason a store could not be opened. One function for
// every audience, so that the same failure reads alike wherever it shows.
#include <QString>

#include <exception>

// Messages for the failures that carry no user-facing text of their own.
inline const QString RECORD_DECODING_ERROR_MSG = QStringLiteral(
    "Ошибка чтения: МЗО-И передал запись события с невозможной датой или неполную запись. "
    "События этого пакета не сохранены. Проверьте МЗО-И и повторно начните процесс чтения.");
inline const QString DATABASE_ERROR_MSG = QStringLiteral(
    "Ошибка записи событий в базу данных \"sqlite.db\". Проверьте, что файл доступен для "
    "записи и на диске есть место, и повторно начните процесс чтения.");
// %1: the event code, %2 and %3: the two message files.
inline const QString MISSING_EVENT_CODE_ERROR_MSG = QStringLiteral(
    "Код события %1 отсутствует в файлах сообщений \"%2\" и \"%3\". События этого пакета "
    "не сохранены. Добавьте код в файл сообщений, перезапустите программу и повторно "
    "начните процесс чтения.");
inline const QString UNEXPECTED_ERROR_MSG = QStringLiteral(
    "Непредвиденная ошибка при чтении журнала МЗО-И. Повторно начните процесс чтения.");

enum class FailureAudience {
    // The log, after the record's own words ("…Код ошибки: \n " + text): the
    // failure's own message, what() for a standard exception, "неизвестная
    // ошибка" for anything else. mzo-read's console shows failures so too.
    log,
    // The user of a device job or an import: the program's own failures
    // with their message, the others with one of the messages above.
    user,
    // A handler of last resort (a box, the crash report): `context` (where
    // the failure arose, innermost last; may be empty) on the lines before,
    // then the kind and the message: the kind name and `message` for the
    // program's own kinds, the type name and what() for a standard
    // exception, "unknown" for anything else.
    report,
    // A store that could not be opened, prepared or emptied at a program's
    // start; `context` is the store's path. "Не удалось открыть базу данных
    // <path>. ", the cause's advice (busy, full, read-only) with
    // THEN_RESTART where there is one, then "Код ошибки: " and the report.
    // The window and mzo-read both tell it so.
    store_opening,
};

// The text of `failure` (null: an unknown failure) for `audience`.
QString failure_text(const std::exception_ptr& failure, FailureAudience audience,
                     const QString& context = QString());
