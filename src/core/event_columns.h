#pragma once
// The event's columns: the one list that the store's `event` table and its
// SQL, the export file's header and fields, and the window's table (headers,
// widths, cells, sorting) and the report are made from, in this order. A new
// column is a field of DecodedEvent and a row here (README: "Checklist: a new
// column"); the stored names and titles of the existing rows never change,
// since users keep files that hold them.
#include "core/models.h"

#include <iterator>

// How a column's value is held, stored and written.
enum class ColumnKind {
    WholeNumber,  // a qint64 field of DecodedEvent, in decimal
    DateTime,     // DecodedEvent::date_time; the export writes it, its date and its time
    Description,  // Event::description, the last column; an import looks it up anew
};

struct EventColumn {
    const char* store_name;         // its column in the store's `event` table
    const char* store_type;         // that column's SQL type
    const char* title;              // UTF-8: its header in the window's table and the export file
    ColumnKind kind;
    qint64 DecodedEvent::*number;   // the field of a whole-number column, otherwise null
    int width;                      // stated width in the window's table; the last column stretches
    const char* widest;             // the widest value it ordinarily shows; empty: its title is wider
};

// A unit numbers its events from a 16-bit sequence value; a packet's last
// record lies at most seven past it.
inline constexpr EventColumn EVENT_COLUMNS[] = {
    {"number", "INTEGER", "№", ColumnKind::WholeNumber, &DecodedEvent::number, 50, "65542"},
    {"date_time", "DATETIME", "Дата и время", ColumnKind::DateTime, nullptr, 125, "0000.00.00 00:00:00"},
    {"mzo", "INTEGER", "МЗО-И", ColumnKind::WholeNumber, &DecodedEvent::mzo, 50, "000"},
    {"pvn", "INTEGER", "ПВН-И", ColumnKind::WholeNumber, &DecodedEvent::pvn, 50, "000"},
    {"au", "INTEGER", "АУ", ColumnKind::WholeNumber, &DecodedEvent::au, 50, "000"},
    {"channel", "INTEGER", "Канал", ColumnKind::WholeNumber, &DecodedEvent::channel, 50, "000"},
    {"event_code", "INTEGER", "Код события", ColumnKind::WholeNumber, &DecodedEvent::event_code, 85, "000"},
    {"addit_param", "INTEGER", "Доп. параметр", ColumnKind::WholeNumber, &DecodedEvent::addit_param, 98,
     "4294967295"},
    {"description", "VARCHAR", "Описание", ColumnKind::Description, nullptr, 0, ""},
};

inline constexpr int EVENT_COLUMN_COUNT = int(std::size(EVENT_COLUMNS));

// The index of the column of a whole-number field; -1 when none has it.
constexpr int column_of(qint64 DecodedEvent::*field)
{
    for (int column = 0; column < EVENT_COLUMN_COUNT; ++column) {
        if (EVENT_COLUMNS[column].number == field)
            return column;
    }
    return -1;
}

constexpr int count_of_kind(ColumnKind kind)
{
    int count = 0;
    for (const EventColumn& column : EVENT_COLUMNS)
        count += column.kind == kind ? 1 : 0;
    return count;
}

static_assert(count_of_kind(ColumnKind::DateTime) == 1, "one date and time");
static_assert(count_of_kind(ColumnKind::Description) == 1 &&
                  EVENT_COLUMNS[EVENT_COLUMN_COUNT - 1].kind == ColumnKind::Description,
              "the description comes last: the export file's lines may end early there, and the "
              "window's table stretches it");
// Every field of DecodedEvent has its column: a field added without one
// changes the size.
static_assert(sizeof(DecodedEvent) ==
                  sizeof(QDateTime) + count_of_kind(ColumnKind::WholeNumber) * sizeof(qint64),
              "a field of DecodedEvent without its row in EVENT_COLUMNS, or the reverse");
