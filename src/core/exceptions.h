#pragma once
// The program's own failure kinds and the two messages that the device link
// and the workers share.
#include <QByteArray>
#include <QString>

#include <exception>

inline constexpr int CONNECTION_ATTEMPTS_COUNT = 3;

inline const QString PORT_CONNECTION_ERROR_MSG = QStringLiteral(
    "Ошибка подключения к порту. Проверьте подключение и повторно начните процесс чтения.");
inline const QString MZO_READING_ERROR_MSG = QStringLiteral(
    "Ошибка чтения, МЗО-И не отвечает. Проверьте подключение и повторно начните процесс чтения.");

// Base of the program's own failures. `message` is the user-facing text;
// what() gives the same text as UTF-8, so that whatever prints a failure (a
// log record, std::terminate, a test) shows it.
class MZOReadingError : public std::exception {
public:
    explicit MZOReadingError(QString message_text)
        : message(std::move(message_text)), message_utf8_(message.toUtf8())
    {
    }
    const char* what() const noexcept override { return message_utf8_.constData(); }
    // Name of the kind, for failure reports.
    virtual const char* kind() const noexcept { return "MZOReadingError"; }

    // Fixed at construction: what() shows the same text.
    const QString message;

private:
    // Implicitly shared: copying the exception does not allocate.
    QByteArray message_utf8_;
};

#define MZO_DECLARE_ERROR_KIND(Name)                                              \
    class Name : public MZOReadingError {                                         \
    public:                                                                       \
        using MZOReadingError::MZOReadingError;                                   \
        const char* kind() const noexcept override { return #Name; }              \
    };

MZO_DECLARE_ERROR_KIND(InitializeReadingException)
MZO_DECLARE_ERROR_KIND(PortConnectionError)
MZO_DECLARE_ERROR_KIND(IncorrectMessageFileException)
MZO_DECLARE_ERROR_KIND(DeviceIsNotMZOException)

#undef MZO_DECLARE_ERROR_KIND
