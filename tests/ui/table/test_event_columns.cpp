// The event's columns (core/event_columns.h) against every list made from
// them: the store's table, the export file's header and fields, the window's
// table. A column forgotten in one of them, or put in another place, fails
// here; the forms users keep in files stay as they are.
#include "core/event_columns.h"
#include "core/events_codes.h"
#include "core/export_format.h"
#include "store/crud.h"
#include "store/statement.h"
#include "support/events.h"
#include "ui/table/event_table_model.h"
#include "ui/window_fixture.h"
#include "workers/file_exchange.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The `event` table's columns, "name TYPE" each, as the store made them.
QStringList store_columns(Session& session)
{
    Statement query(session, "PRAGMA table_info(event)");
    QStringList columns;
    while (query.step())
        columns << query.column_text(1) + QLatin1Char(' ') + query.column_text(2);
    return columns;
}

// Events whose every whole-number column holds a value of its own (its
// column's index in the thousands), so that two columns swapped anywhere on
// the way show; the codes are listed in the message files.
QList<DecodedEvent> distinct_events()
{
    QList<DecodedEvent> events;
    const qint64 codes[] = {148, 106};
    for (int row = 0; row < 2; ++row) {
        DecodedEvent event;
        for (int column = 0; column < EVENT_COLUMN_COUNT; ++column) {
            if (EVENT_COLUMNS[column].number)
                event.*EVENT_COLUMNS[column].number = (column + 1) * 1000 + row;
        }
        event.event_code = codes[row];
        event.date_time = at(2024, 2, 29, 23, 58, 50 + row);
        events.append(event);
    }
    return events;
}

TEST(EventColumns, StoredFormsStayAsUsersKeepThem)
{
    EXPECT_EQ(EXPORT_HEADER, QStringLiteral("№\tДата и время\tДата\tВремя\tМЗО-И\tПВН-И\tАУ\tКанал\tКод "
                                            "события\tДоп. параметр\tОписание"));
    Session session(QStringLiteral(":memory:"));
    create_tables(session);
    EXPECT_EQ(store_columns(session),
              QStringList({"id INTEGER", "number INTEGER", "date_time DATETIME", "mzo INTEGER", "pvn INTEGER",
                           "au INTEGER", "channel INTEGER", "event_code INTEGER", "addit_param INTEGER",
                           "description VARCHAR"}));
}

TEST(EventColumns, EveryListHasEveryColumnInItsPlace)
{
    Session session(QStringLiteral(":memory:"));
    create_tables(session);
    const QStringList stored = store_columns(session);
    const QStringList titles = EXPORT_HEADER.split(QLatin1Char('\t'));
    const Event event = make_event(distinct_events().first(), QStringLiteral("Норма"));
    const QStringList fields = format_export_line(event).split(QLatin1Char('\t'));
    EventTableModel model(nullptr);

    ASSERT_EQ(stored.size(), EVENT_COLUMN_COUNT + 1) << "id and the columns";
    ASSERT_EQ(titles.size(), export_field_of(EVENT_COLUMN_COUNT - 1) + 1);
    ASSERT_EQ(fields.size(), titles.size());
    ASSERT_EQ(model.columnCount(), EVENT_COLUMN_COUNT);
    for (int column = 0; column < EVENT_COLUMN_COUNT; ++column) {
        const EventColumn& c = EVENT_COLUMNS[column];
        SCOPED_TRACE(c.store_name);
        const QString title = QString::fromUtf8(c.title);
        EXPECT_EQ(stored[column + 1], QStringLiteral("%1 %2").arg(c.store_name, c.store_type));
        EXPECT_EQ(titles[export_field_of(column)], title);
        EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), title);
        if (c.number) {
            EXPECT_EQ(fields[export_field_of(column)], QString::number(event.*c.number));
        }
        EXPECT_EQ(c.width > 0, column < EVENT_COLUMN_COUNT - 1) << "a stated width but for the last";
    }
}

// Stored, exported, imported into a fresh store and shown: every column's
// value arrives in its own cell.
TEST_F(WindowTest, EveryColumnGoesFromTheStoreThroughAFileIntoTheTable)
{
    const QList<Event> events = save_events_to_db(*store, get_codes_dictionary(), distinct_events());
    const QString path = workdir.file(QStringLiteral("export.txt"));
    write_data_to_file(path, *store);
    clear_events_db(*store);
    ASSERT_TRUE(read_data_from_file(path, *store));

    const QList<Event> imported = get_all_events(*store);
    ASSERT_EQ(imported.size(), events.size());
    EventTableModel model(nullptr);
    for (int row = 0; row < imported.size(); ++row) {
        EXPECT_EQ(imported[row], events[row]) << "ids from 1 again, the descriptions looked up anew";
        model.insert_event(row, imported[row]);
    }
    for (int row = 0; row < events.size(); ++row) {
        const Event& event = events[row];
        EXPECT_FALSE(event.description.isEmpty());
        for (int column = 0; column < EVENT_COLUMN_COUNT; ++column) {
            SCOPED_TRACE(EVENT_COLUMNS[column].store_name);
            const QVariant cell = model.data(model.index(row, column));
            switch (EVENT_COLUMNS[column].kind) {
            case ColumnKind::WholeNumber: EXPECT_EQ(cell.toLongLong(), event.*EVENT_COLUMNS[column].number); break;
            case ColumnKind::DateTime:
                EXPECT_EQ(cell.toString(), event.date_time.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")));
                break;
            case ColumnKind::Description: EXPECT_EQ(cell.toString(), event.description); break;
            }
        }
    }
}

}  // namespace
