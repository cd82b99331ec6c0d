#pragma once
// Records of the event store.
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

// What decoding yields for one event record, before it is stored.
// `date_time` is a naive date and time (no time zone): it is always held with
// Qt::UTC as its time spec so that no local DST rule can make it invalid.
// Each field is a column of core/event_columns.h, which says how it is
// stored, exported and shown.
struct DecodedEvent {
    qint64 number = 0;
    QDateTime date_time;
    qint64 mzo = 0;
    qint64 pvn = 0;
    qint64 au = 0;
    qint64 channel = 0;
    qint64 event_code = 0;
    qint64 addit_param = 0;
};

// Every column's value equal (the list of columns decides which fields count).
bool operator==(const DecodedEvent& a, const DecodedEvent& b);
bool operator!=(const DecodedEvent& a, const DecodedEvent& b);

// A stored event: one row of the `event` table, the decoded event with what
// the store adds. Crosses threads by value.
struct Event : DecodedEvent {
    qint64 id = 0;
    QString description;

    // The text form of an event is its code in decimal.
    QString to_string() const { return QString::number(event_code); }
};
Q_DECLARE_METATYPE(Event)

// The decoded event, the id and the description equal.
bool operator==(const Event& a, const Event& b);
bool operator!=(const Event& a, const Event& b);

// The stored form of a decoded event, before the store gives it an id.
Event make_event(const DecodedEvent& decoded, const QString& description);

// A naive date-time from its parts; invalid when the parts name no real moment.
QDateTime make_naive_datetime(const QDate& date, const QTime& time);
