// The summary of the rows the table shows against an independent SQL over
// the same store, unfiltered and filtered; and the summary view's clicks,
// which set the window's filter and bring the table back.
#include "window_fixture.h"

#include "core/events_codes.h"
#include "core/naive_seconds.h"
#include "store/crud.h"
#include "store/statement.h"
#include "support/events.h"
#include "support/qt_printers.h"
#include "support/store_fixture.h"
#include "support/temp_workdir.h"
#include "ui/summary_canvas.h"
#include "ui/summary_view.h"
#include "ui/table/event_table_model.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Units 1, 2 and 7 with codes of five colours; unit 1 has seven codes (two
// fall off its top five, one of them tied on count with a kept one) and a
// burst of five events in one second; unit 7 has a row with no colour of
// its own (code 148's colour stands in for unknown codes, here none).
QList<Event> fixture_events(const CodesDictionary& codes)
{
    QList<Event> events;
    qint64 number = 0;
    const auto add = [&](qint64 mzo, qint64 pvn, qint64 code, const QDateTime& when) {
        Event event;
        event.number = ++number;
        event.date_time = when;
        event.mzo = mzo;
        event.pvn = pvn;
        event.au = 1;
        event.channel = 2;
        event.event_code = code;
        event.addit_param = 0;
        event.description = codes.value(code).first;
        events.append(event);
    };
    const qint64 unit_1_codes[] = {3, 3, 3, 3, 4, 4, 4, 101, 101, 101, 2, 2, 1, 106, 103};
    int minute = 0;
    for (qint64 code : unit_1_codes) {
        add(1, minute % 2 + 1, code, at(2021, 3, 1, 10, minute, 0));
        ++minute;
    }
    for (int burst = 0; burst < 5; ++burst)
        add(1, 1, 106, at(2021, 3, 2, 8, 0, 0));
    for (int i = 0; i < 12; ++i)
        add(2, i % 3 + 1, i % 4 ? 101 : 5, at(2021, 3, 3, 12, i, 30));
    add(7, 2, 4, at(2021, 2, 27, 23, 59, 59));
    add(7, 1, 103, at(2021, 3, 5, 0, 0, 1));
    return events;
}

struct UnitFigures {
    qint64 count = 0;
    QString first, last;  // naive text
    std::map<QString, qint64> colours;
    QList<QPair<qint64, qint64>> top_codes;  // code, count
};

// The figures per unit by SQL over the stored events that `where` lets
// through (`where` binds ?1 and ?2 as the first and last moment's text).
std::map<qint64, UnitFigures> figures_by_sql(Session& session, const CodesDictionary& codes, const char* where,
                                             const QString& from, const QString& to)
{
    std::map<qint64, UnitFigures> units;
    const auto bind_range = [&](Statement& query) {
        if (QString(where).contains(QLatin1String("?1"))) {
            query.bind(1, from);
            query.bind(2, to);
        }
    };
    Statement spans(session, (std::string("SELECT mzo, COUNT(*), MIN(date_time), MAX(date_time) FROM event ") +
                              where + " GROUP BY mzo").c_str());
    bind_range(spans);
    while (spans.step()) {
        UnitFigures& unit = units[spans.column_int64(0)];
        unit.count = spans.column_int64(1);
        unit.first = naive_seconds_text(naive_seconds(datetime_from_db_text(spans.column_text(2))));
        unit.last = naive_seconds_text(naive_seconds(datetime_from_db_text(spans.column_text(3))));
    }
    Statement by_code(session, (std::string("SELECT mzo, event_code, COUNT(*) AS n FROM event ") + where +
                                " GROUP BY mzo, event_code ORDER BY mzo, n DESC, event_code").c_str());
    bind_range(by_code);
    while (by_code.step()) {
        UnitFigures& unit = units[by_code.column_int64(0)];
        const qint64 code = by_code.column_int64(1);
        const QString colour = codes.contains(code) ? codes.value(code).second.toLower()
                                                    : codes.value(148).second.toLower();
        unit.colours[colour] += by_code.column_int64(2);
        if (unit.top_codes.size() < DEFAULT_FREQUENT_CODES)
            unit.top_codes.append({code, by_code.column_int64(2)});
    }
    return units;
}

class Summary : public ::testing::Test {
protected:
    TempWorkdir dir;
    Session session = open_store();
    CodesDictionary codes = get_codes_dictionary();
    EventTableModel model{std::make_shared<const CodesDictionary>(codes)};

    void SetUp() override { insert_events(session, fixture_events(codes)); }

    void show(const QList<Event>& events)
    {
        model.clear();
        for (const Event& event : events)
            model.insert_event(model.rowCount(), event);
    }

    void expect_equal(const EventSummary& summary, const std::map<qint64, UnitFigures>& expected)
    {
        ASSERT_EQ(summary.units.size(), expected.size());
        auto unit = summary.units.begin();
        for (const auto& [mzo, figures] : expected) {
            SCOPED_TRACE(mzo);
            EXPECT_EQ(unit->mzo, mzo);
            EXPECT_EQ(unit->event_count, figures.count);
            EXPECT_EQ(naive_seconds_text(*unit->first), figures.first);
            EXPECT_EQ(naive_seconds_text(*unit->last), figures.last);
            std::map<QString, qint64> colours;
            qint64 on_timeline = 0;
            for (size_t colour = 0; colour < summary.colours.size(); ++colour) {
                if (unit->colour_counts[colour] > 0)
                    colours[summary.colours[colour]] = unit->colour_counts[colour];
                for (int bin = 0; bin < summary.bins; ++bin)
                    on_timeline += summary.timeline_count(*unit, bin, int(colour));
            }
            EXPECT_EQ(colours, figures.colours);
            EXPECT_EQ(on_timeline, figures.count);
            QList<QPair<qint64, qint64>> top;
            for (const CodeCount& code : unit->frequent_codes) {
                top.append({code.event_code, code.count});
                EXPECT_EQ(code.description, codes.value(code.event_code).first);
            }
            EXPECT_EQ(top, figures.top_codes);
            ++unit;
        }
    }
};

TEST_F(Summary, AllRowsMatchTheStoresOwnFigures)
{
    show(get_all_events(session));
    const EventSummary summary = summarize(model);
    expect_equal(summary, figures_by_sql(session, codes, "", {}, {}));
    EXPECT_EQ(summary.event_count(), 34);
    EXPECT_EQ(naive_seconds_text(*summary.first), "2021.02.27 23:59:59");
    EXPECT_EQ(naive_seconds_text(*summary.last), "2021.03.05 00:00:01");
    // The colours by their lowest code: white (1), lightgreen (2), red (3), orange (4), lightblue (103).
    EXPECT_EQ(summary.colours, (std::vector<QString>{"white", "lightgreen", "red", "orange", "lightblue"}));

    // The burst stacks in one bin: five red ticks of one moment.
    const UnitSummary& unit_1 = summary.units.front();
    const int burst_bin = summary.bin_of(naive_seconds(at(2021, 3, 2, 8, 0, 0)));
    EXPECT_EQ(summary.timeline_count(unit_1, burst_bin, 2), 5u);
    EXPECT_EQ(rows_between(model, 1, summary.bin_first(burst_bin), summary.bin_last(burst_bin), 100).size(), 5u);
}

TEST_F(Summary, FilteredRowsMatchTheSameFilterInSql)
{
    EventFilter filter;
    filter.pvn = 2;
    filter.date_time_range = qMakePair(at(2021, 3, 1, 10, 3, 0), at(2021, 3, 5, 0, 0, 0));
    show(get_filtered_events(session, filter));
    // Sorted otherwise than stored: the summary does not depend on the order.
    model.sort(EventTableModel::EVENT_CODE, Qt::DescendingOrder);
    const EventSummary summary = summarize(model);
    expect_equal(summary, figures_by_sql(session, codes, "WHERE pvn = 2 AND date_time BETWEEN ?1 AND ?2",
                                         datetime_to_db_text(at(2021, 3, 1, 10, 3, 0)),
                                         datetime_to_db_text(at(2021, 3, 5, 0, 0, 0))));
    EXPECT_EQ(summary.units.size(), 2u);  // unit 7's rows lie outside
}

TEST_F(Summary, NoRowsGiveNoUnitsAndNoSpan)
{
    const EventSummary summary = summarize(model);
    EXPECT_TRUE(summary.units.empty());
    EXPECT_FALSE(summary.first.has_value());
    EXPECT_EQ(summary.event_count(), 0);
}

// ---- The view in the window ----

class SummaryWindow : public WindowTest {};

TEST_F(SummaryWindow, ClicksSetTheFilterAndShowTheTable)
{
    MainWindow& w = make_window();
    const CodesDictionary codes = get_codes_dictionary();
    insert_events(*store, fixture_events(codes));
    w.update_event_code_filter();
    const MainWindowUi& ui = w.widgets();
    ui.btn_filter->setEnabled(true);
    ui.btn_filter->click();  // the table shows every stored event
    w.resize(1366, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    const auto open_summary = [&] {
        ui.btn_summary->setChecked(true);
        QApplication::processEvents();
        EXPECT_EQ(ui.views->currentWidget(), ui.summary_view);
    };

    // Unit 2's title.
    open_summary();
    ASSERT_EQ(ui.summary_view->summary().units.size(), 3u);
    const SummaryPainter painter = ui.summary_view->canvas()->painter_for_width();
    const qreal unit_2_top = painter.band_height(0) + painter.band_height(1);
    QPointF title(4, unit_2_top);
    while (painter.hit(title).kind != SummaryHit::UNIT && title.y() < unit_2_top + painter.band_height(2))
        title.ry() += 1;
    ASSERT_EQ(painter.hit(title).kind, SummaryHit::UNIT);
    EXPECT_EQ(ui.summary_view->hover_text(title), "Показать события МЗО-И 2");
    QTest::mouseClick(ui.summary_view->canvas(), Qt::LeftButton, {}, title.toPoint());
    EXPECT_EQ(ui.views->currentWidget(), ui.table);
    EXPECT_FALSE(ui.btn_summary->isChecked());
    EXPECT_TRUE(ui.checkbox_mzo->isChecked());
    EXPECT_EQ(ui.filter_mzo->text(), "2");
    EXPECT_EQ(ui.table->model()->rowCount(), 12);

    // The summary follows the filter: only unit 2 now; its most frequent code.
    open_summary();
    ASSERT_EQ(ui.summary_view->summary().units.size(), 1u);
    const SummaryPainter unit_2 = ui.summary_view->canvas()->painter_for_width();
    QPointF code(4, unit_2.band_height(0));
    while (unit_2.hit(code).kind != SummaryHit::CODE && code.y() < unit_2.height())
        code.ry() += 1;
    ASSERT_EQ(unit_2.hit(code).kind, SummaryHit::CODE);
    EXPECT_EQ(unit_2.hit(code).event_code, 101);
    QTest::mouseClick(ui.summary_view->canvas(), Qt::LeftButton, {}, code.toPoint());
    EXPECT_TRUE(ui.checkbox_event_code->isChecked());
    EXPECT_EQ(ui.table->model()->rowCount(), 9);

    // Back to every unit; unit 1's burst on its strip: its events in the hover, the stretch as the filter.
    ui.checkbox_mzo->setChecked(false);
    ui.checkbox_event_code->setChecked(false);
    ui.btn_filter->click();
    open_summary();
    const EventSummary& summary = ui.summary_view->summary();
    const SummaryPainter all = ui.summary_view->canvas()->painter_for_width();
    const int burst_bin = summary.bin_of(naive_seconds(at(2021, 3, 2, 8, 0, 0)));
    QPointF burst(0, all.band_height(0) + all.band_height(1) / 2);
    while ((all.hit(burst).kind != SummaryHit::TIMELINE || all.hit(burst).bin != burst_bin) && burst.x() < all.width())
        burst.rx() += 0.5;
    ASSERT_EQ(all.hit(burst).bin, burst_bin);
    const QString hover = ui.summary_view->hover_text(burst);
    EXPECT_EQ(hover.count("2021.03.02 08:00:00  106  " + codes.value(106).first), 5) << hover.toStdString();
    QTest::mouseClick(ui.summary_view->canvas(), Qt::LeftButton, {}, burst.toPoint());
    EXPECT_TRUE(ui.checkbox_datetime->isChecked());
    EXPECT_EQ(ui.filter_mzo->text(), "1");
    EXPECT_EQ(ui.table->model()->rowCount(), 5);
}

}  // namespace
