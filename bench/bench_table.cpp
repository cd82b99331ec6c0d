// Cost of the event table at the size of a whole installation: N events
// (default 1,000,000) from 40 units, as reading runs bring them, appended to
// the main window's table through fill_table_rows; the table then sorted by
// "№" (sorting switched on, as after a run); then the same N events, stored in
// a sqlite.db, filtered down to half of them (query, table and count label,
// through the window's own filter). Memory per row is the growth of the
// process's resident size over the fill, divided by N.
//
// For comparison, 100,000 rows are filled into a QTableWidget as one item per
// cell would hold them; that fill runs first (its widget kept alive) so that
// memory it frees cannot flatter the figures that follow.
//
// Prints:
//   fill N rows: <ms> ms, <bytes> bytes/row
//   sort N rows: <ms> ms
//   filter N stored to M shown: <ms> ms
//   QTableWidget fill 100000 rows: <ms> ms, <bytes> bytes/row
//
// Usage: bench_table [events]   (run offscreen unless QT_QPA_PLATFORM is set)
#include "bench_memory.h"
#include "bench_workdir.h"
#include "store/crud.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/table/table_rows.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int UNITS = 40;
constexpr int WIDGET_ROWS = 100000;

// Event `index` of N: the units' logs one after another, each numbered from
// 1, one event every few seconds, codes cycling through the dictionary; ПВН
// alternates between 0 and 1 so that a filter on it keeps half.
class EventSource {
public:
    EventSource(const CodesDictionary& codes, qint64 total) : per_unit_((total + UNITS - 1) / UNITS)
    {
        for (auto entry = codes.constBegin(); entry != codes.constEnd(); ++entry)
            codes_.append({entry.key(), entry->first});
        start_ = make_naive_datetime(QDate(2024, 1, 1), QTime(0, 0, 0));
    }

    Event at(qint64 index) const
    {
        Event event;
        event.number = index % per_unit_ + 1;
        event.date_time = start_.addSecs(index * 7);
        event.mzo = index / per_unit_ + 1;
        event.pvn = index % 2;
        event.au = index % 5;
        event.channel = index % 16;
        const auto& [code, description] = codes_[int(index % codes_.size())];
        event.event_code = code;
        event.addit_param = (index * 2654435761u) % 4294967296u;
        event.description = description;
        return event;
    }

private:
    qint64 per_unit_;
    QDateTime start_;
    QList<QPair<qint64, QString>> codes_;
};

QTableWidget* fill_table_widget(const EventSource& source, const CodesDictionary& codes)
{
    auto widget = new QTableWidget(0, 9);
    widget->show();
    for (int row = 0; row < WIDGET_ROWS; ++row) {
        const Event event = source.at(row);
        widget->insertRow(row);
        const QVariant integers[] = {event.number, event.mzo, event.pvn, event.au, event.channel,
                                     event.event_code, event.addit_param};
        const int integer_columns[] = {0, 2, 3, 4, 5, 6, 7};
        for (int i = 0; i < 7; ++i) {
            auto item = new QTableWidgetItem;
            item->setData(Qt::EditRole, integers[i]);
            widget->setItem(row, integer_columns[i], item);
        }
        widget->setItem(row, 1, new QTableWidgetItem(event.date_time.toString(
                                    QStringLiteral("yyyy.MM.dd HH:mm:ss"))));
        widget->setItem(row, 8, new QTableWidgetItem(event.description));
        const QBrush brush(QColor(codes.value(event.event_code).second.toLower()));
        for (int column = 0; column < 9; ++column)
            widget->item(row, column)->setBackground(brush);
    }
    return widget;
}

}  // namespace

int main(int argc, char** argv)
{
    const qint64 total = argc > 1 ? std::atoll(argv[1]) : 1000000;
    if (total < UNITS) {
        std::fprintf(stderr, "usage: bench_table [events >= %d]\n", UNITS);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir dir;
    prepare_working_directory(dir);
    Session store = get_session();
    create_tables(store);
    const StartupDictionaries dictionaries = load_startup_dictionaries();
    if (!dictionaries.table || !dictionaries.store)
        return 1;
    Application app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    MainWindow window(store, dictionaries);
    window.show();
    QApplication::processEvents();
    QTableView& table = *window.widgets().table;
    const EventSource source(*dictionaries.store, total);
    QElapsedTimer clock;

    qint64 before = resident_bytes();
    clock.start();
    std::unique_ptr<QTableWidget> widget(fill_table_widget(source, *dictionaries.table));
    const qint64 widget_ms = clock.elapsed();
    const qint64 widget_bytes = (resident_bytes() - before) / WIDGET_ROWS;

    before = resident_bytes();
    clock.restart();
    for (qint64 index = 0; index < total; ++index)
        fill_table_rows(table, source.at(index));
    const qint64 fill_ms = clock.elapsed();
    const qint64 fill_bytes = (resident_bytes() - before) / total;
    std::printf("fill %lld rows: %lld ms, %lld bytes/row\n", total, fill_ms, fill_bytes);

    clock.restart();
    table.setSortingEnabled(true);
    std::printf("sort %lld rows: %lld ms\n", total, qint64(clock.elapsed()));

    // The same events in the store, a chunk per transaction.
    constexpr qint64 CHUNK = 50000;
    for (qint64 first = 0; first < total; first += CHUNK) {
        QList<Event> chunk;
        for (qint64 index = first; index < std::min(total, first + CHUNK); ++index)
            chunk.append(source.at(index));
        insert_events(store, chunk);
    }
    window.widgets().filter_pvn->setText(QStringLiteral("1"));
    window.widgets().checkbox_pvn->setChecked(true);
    clock.restart();
    window.filter();
    const qint64 filter_ms = clock.elapsed();
    std::printf("filter %lld stored to %d shown: %lld ms\n", total, table.model()->rowCount(),
                filter_ms);

    std::printf("QTableWidget fill %d rows: %lld ms, %lld bytes/row\n", WIDGET_ROWS, widget_ms,
                widget_bytes);
    return 0;
}
