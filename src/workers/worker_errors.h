#pragma once
// The user-facing messages of a worker's failures and the failure texts for
// the log.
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

// The user-facing message for a failure caught by a worker's run.
QString worker_error_message(const std::exception_ptr& failure);
// The underlying failure's own text, for the log records.
QString failure_text(const std::exception_ptr& failure);
