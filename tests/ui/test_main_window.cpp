// The main window as built at construction: widgets, texts, layout on screen,
// focus, the start-up work on the store and the message-file check.
#include "store/crud.h"
#include "core/events_codes.h"
#include "ui/main_window.h"
#include "ui/content_widths.h"
#include "ui/styles.h"
#include "ui/summary_view.h"
#include "ui/toolbar_layout.h"
#include "device/ports.h"
#include "support/environment_variable.h"
#include "support/file_contents.h"
#include "support/modal_helpers.h"
#include "support/temp_workdir.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#ifdef Q_OS_UNIX
#include <pty.h>
#include <unistd.h>
#endif

namespace {

using MainWindowTest = WindowTest;

// Horizontal extent of a widget in the window's coordinates.
int left_of(const MainWindow& w, const QWidget* widget)
{
    // The widgets compared have different parents, such as the status bar and the central widget,
    // so their own x() values cannot be compared directly.
    return widget->mapTo(&w, QPoint(0, 0)).x();
}
int right_of(const MainWindow& w, const QWidget* widget)
{
    // This is the first column past the widget, so left_of(next) - right_of(previous) is the gap
    // between neighbours, 0 when they touch.
    return left_of(w, widget) + widget->width();
}

TEST_F(MainWindowTest, WindowPropertiesAndIcon)
{
    MainWindow& w = make_window();
    EXPECT_EQ(w.start_up(), MainWindow::StartUp::ready);
    EXPECT_EQ(w.geometry(), QRect(50, 50, 1500, 800));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Журнал МЗО-И"));
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_TRUE(w.jobs().listing_session_open());

    // A missing picture leaves the window without an icon and nothing else changes.
    window.reset();
    ASSERT_TRUE(QFile::remove(LOGO_FILE));
    // The reference w died with window.reset(), so the second window needs a new one. The picture
    // is removed before this call because the icon is loaded during construction.
    MainWindow& without_logo = make_window();
    EXPECT_TRUE(without_logo.windowIcon().isNull());
    EXPECT_EQ(without_logo.start_up(), MainWindow::StartUp::ready);
}

TEST_F(MainWindowTest, InitialTextsAndStates)
{
    MainWindow& w = make_window();
    const MainWindowUi& ui = w.widgets();

    // Trailing spaces count in these comparisons: the counters start as "0  ", while the entries
    // label set by filtering has no spaces after its number.
    const std::vector<std::tuple<const char*, QString, QString>> texts = {
        {"btn_monitoring", ui.btn_monitoring->text(), "Начать мониторинг"},
        {"btn_start_reading", ui.btn_start_reading->text(), "Считать"},
        {"btn_download_from_file", ui.btn_download_from_file->text(), "Загрузить из файла"},
        {"btn_save_to_file", ui.btn_save_to_file->text(), "Экспорт"},
        {"btn_filter", ui.btn_filter->text(), "Фильтровать"},
        {"btn_select_port", ui.btn_select_port->text(), "Выбрать порт"},
        {"label_tx", ui.label_tx->text(), "Tx: "},
        {"label_rx", ui.label_rx->text(), "Rx: "},
        {"tx", ui.tx->text(), ""},
        {"rx", ui.rx->text(), ""},
        {"label_trans_packets", ui.label_trans_packets->text(), "Передано: 0  "},
        {"label_rec_packets", ui.label_rec_packets->text(), "Принято: 0  "},
        {"label_count_of_log_entries", ui.label_count_of_log_entries->text(),
         "Количество записей: 0  "},
        {"label_session_time", ui.label_session_time->text(), "00:00:00"},
        {"label_monitoring_process_in_progress",
         ui.label_monitoring_process_in_progress->text(), ""},
        {"tx style", ui.tx->styleSheet(),
         "border-radius: 6px; min-height: 12px; max-height: 12px; min-width: 12px; "
         "max-width: 12px; background-color: white;"},
        {"rx style", ui.rx->styleSheet(), rx_tx_white_stylesheet},
        {"monitoring notice style", ui.label_monitoring_process_in_progress->styleSheet(),
         "color: red; font: bold;"},
    };
    for (const auto& [name, actual, expected] : texts)
        EXPECT_EQ(actual, expected) << name;

    // btn_filter starts disabled because it takes a change made while events are stored to enable
    // it, and a new window has an empty store.
    const std::vector<std::tuple<const char*, QPushButton*, bool>> enabled = {
        {"btn_monitoring", ui.btn_monitoring, true},
        {"btn_start_reading", ui.btn_start_reading, true},
        {"btn_download_from_file", ui.btn_download_from_file, true},
        {"btn_save_to_file", ui.btn_save_to_file, false},
        {"btn_filter", ui.btn_filter, false},
        {"btn_select_port", ui.btn_select_port, true},
    };
    for (const auto& [name, button, is_enabled] : enabled)
        EXPECT_EQ(button->isEnabled(), is_enabled) << name;

    // Captions, trailing spaces included; each appears once.
    const QList<QLabel*> labels = w.findChildren<QLabel*>();
    for (const QString caption :
         {"Дата и время", "МЗО-И    ", "ПВН-И   ", "АУ     ", "Канал     ", "Код события      ",
          "Доп. параметр          ", "-"}) {
        // Only QLabel objects are counted. The table header paints its own text, so its "Дата и
        // время" does not raise the count for that caption.
        const auto count = std::count_if(labels.begin(), labels.end(),
                                         [&](QLabel* l) { return l->text() == caption; });
        EXPECT_EQ(count, 1) << caption.toStdString();
    }

    for (QCheckBox* box : {ui.checkbox_datetime, ui.checkbox_mzo, ui.checkbox_pvn, ui.checkbox_au,
                           ui.checkbox_channel, ui.checkbox_event_code, ui.checkbox_add_param}) {
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(box->text().isEmpty());
    }
    for (QLineEdit* field :
         {ui.filter_mzo, ui.filter_pvn, ui.filter_au, ui.filter_channel, ui.filter_add_param}) {
        EXPECT_EQ(field->maximumWidth(), 50);
        // Without a validator the user can type anything; the text is checked only when the filter
        // runs, which then warns about it.
        EXPECT_EQ(field->validator(), nullptr);
        EXPECT_TRUE(field->placeholderText().isEmpty());
        EXPECT_TRUE(field->text().isEmpty());
    }
    EXPECT_FALSE(ui.filter_event_code->isEditable());
    // Construction empties the store, so there are no codes to list yet.
    EXPECT_EQ(ui.filter_event_code->count(), 0);
    EXPECT_EQ(ui.filter_event_code->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    EXPECT_EQ(ui.filter_event_code->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);

    // The timer is looked up by object name, so renaming the object breaks this lookup even if the
    // timer still works.
    auto timer = w.findChild<QTimer*>(QStringLiteral("timer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(w.jobs().clock_started());
}

TEST_F(MainWindowTest, EveryWidgetIsFoundByItsFieldName)
{
    MainWindow& w = make_window();
    const MainWindowUi& ui = w.widgets();
    // The names must match the struct's fields letter for letter. The size check after the list
    // makes it complete: the struct holds pointers of equal size without padding, so a field added
    // there without an entry here changes the size and fails the test.
    const std::vector<std::pair<const char*, QWidget*>> fields = {
        {"btn_monitoring", ui.btn_monitoring}, {"btn_start_reading", ui.btn_start_reading},
        {"btn_download_from_file", ui.btn_download_from_file},
        {"btn_save_to_file", ui.btn_save_to_file}, {"btn_filter", ui.btn_filter},
        {"filter_datetime_from", ui.filter_datetime_from},
        {"filter_datetime_to", ui.filter_datetime_to}, {"checkbox_datetime", ui.checkbox_datetime},
        {"filter_mzo", ui.filter_mzo}, {"checkbox_mzo", ui.checkbox_mzo},
        {"filter_pvn", ui.filter_pvn}, {"checkbox_pvn", ui.checkbox_pvn},
        {"filter_au", ui.filter_au}, {"checkbox_au", ui.checkbox_au},
        {"filter_channel", ui.filter_channel}, {"checkbox_channel", ui.checkbox_channel},
        {"filter_event_code", ui.filter_event_code}, {"checkbox_event_code", ui.checkbox_event_code},
        {"filter_add_param", ui.filter_add_param}, {"checkbox_add_param", ui.checkbox_add_param},
        {"table", ui.table}, {"btn_select_port", ui.btn_select_port},
        {"label_current_port", ui.label_current_port}, {"label_tx", ui.label_tx}, {"tx", ui.tx},
        {"label_rx", ui.label_rx}, {"rx", ui.rx}, {"label_trans_packets", ui.label_trans_packets},
        {"label_rec_packets", ui.label_rec_packets},
        {"label_count_of_log_entries", ui.label_count_of_log_entries},
        {"label_session_time", ui.label_session_time},
        {"label_monitoring_process_in_progress", ui.label_monitoring_process_in_progress},
        {"views", ui.views}, {"summary_view", ui.summary_view}, {"btn_summary", ui.btn_summary},
        {"btn_report", ui.btn_report}, {"btn_archive", ui.btn_archive},
    };
    // The struct holds nothing but these widget pointers.
    EXPECT_EQ(sizeof(MainWindowUi), fields.size() * sizeof(QWidget*));
    for (const auto& [name, widget] : fields) {
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(widget->objectName(), QLatin1String(name));
        // The search covers the whole window, so a second widget with the same name, at any depth,
        // fails the comparison.
        const QList<QWidget*> found = w.findChildren<QWidget*>(QLatin1String(name));
        EXPECT_EQ(found, QList<QWidget*>{widget}) << name;
    }
}

TEST_F(MainWindowTest, DateTimeEditsShowConstructionTime)
{
    // The one-second margin allows for an edit that keeps whole seconds only: such a value can lie
    // up to 999 ms before the moment read here.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    MainWindow& w = make_window();
    const MainWindowUi& ui = w.widgets();
    const QDateTime after = QDateTime::currentDateTime();

    for (QDateTimeEdit* edit : {ui.filter_datetime_from, ui.filter_datetime_to}) {
        EXPECT_EQ(edit->displayFormat(), QStringLiteral("yyyy.MM.dd HH:mm:ss"));
        EXPECT_TRUE(edit->calendarPopup());
        // The stated minimum, or a wider one where the stated width would cut the text.
        EXPECT_EQ(edit->minimumWidth(), width_for_content(130, edit->sizeHint().width()));
        EXPECT_GE(edit->dateTime(), before);
        EXPECT_LE(edit->dateTime(), after);
        EXPECT_EQ(edit->text(), edit->dateTime().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")));
    }
    // Both edits have to start from the same second. Two separate readings of the clock could fall
    // on either side of a second's change.
    EXPECT_EQ(ui.filter_datetime_from->text(), ui.filter_datetime_to->text());
}

TEST_F(MainWindowTest, EventTable)
{
    MainWindow& w = make_window();
    const MainWindowUi& ui = w.widgets();
    QTableView* t = ui.table;
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(t->model()->rowCount(), 0);
    // Sorting is off while the table is new; the filter tests expect it to be on after filter()
    // and after a reset.
    EXPECT_FALSE(t->isSortingEnabled());
    EXPECT_TRUE(t->horizontalHeader()->stretchLastSection());
    EXPECT_FALSE(t->horizontalHeader()->isHidden());

    // -1 marks the column without a stated width: it is the last one and stretches to fill the
    // table.
    const std::vector<std::pair<QString, int>> columns = {
        {"№", 50},    {"Дата и время", 125}, {"МЗО-И", 50},         {"ПВН-И", 50},
        {"АУ", 50},   {"Канал", 50},         {"Код события", 85}, {"Доп. параметр", 98},
        {"Описание", -1},
    };
    ASSERT_EQ(t->model()->columnCount(), static_cast<int>(columns.size()));
    for (int column = 0; column < t->model()->columnCount(); ++column) {
        EXPECT_EQ(t->model()->headerData(column, Qt::Horizontal).toString(), columns[column].first);
        if (columns[column].second > 0) {
            // The stated width, or wider where it would cut the header's text.
            EXPECT_GE(t->columnWidth(column), columns[column].second) << column;
            EXPECT_GE(t->columnWidth(column), t->horizontalHeader()->sectionSizeHint(column))
                << column;
        }
    }
    // The centring delegate serves the whole table and column 8 overrides it with the
    // left-aligning one. Column 7 has no delegate of its own and so falls back to the table's.
    EXPECT_NE(qobject_cast<AlignCenterDelegate*>(t->itemDelegate()), nullptr);
    EXPECT_NE(qobject_cast<AlignLeftDelegate*>(t->itemDelegateForColumn(8)), nullptr);
    EXPECT_EQ(t->itemDelegateForColumn(7), nullptr);
}

// Exposes the delegates' style-option step, the one thing they change.
template <class Delegate>
struct DelegateProbe : Delegate {
    Qt::Alignment alignment_for(const QModelIndex& index) const
    {
        QStyleOptionViewItem option;
        // initStyleOption() is protected in Qt's delegate, so the probe derives from the class
        // under test to reach it. The "this->" is required because the base class depends on a
        // template parameter.
        this->initStyleOption(&option, index);
        return option.displayAlignment;
    }
};

TEST(AlignmentDelegates, OverrideTheItemsOwnAlignment)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("текст"));
    // Right and bottom differ from both expected results in each direction, so a delegate that let
    // the item's own alignment through would fail.
    model.setData(model.index(0, 0), int(Qt::AlignRight | Qt::AlignBottom), Qt::TextAlignmentRole);
    const QModelIndex index = model.index(0, 0);

    EXPECT_EQ(DelegateProbe<AlignCenterDelegate>().alignment_for(index), Qt::AlignCenter);
    EXPECT_EQ(DelegateProbe<AlignLeftDelegate>().alignment_for(index),
              Qt::AlignLeft | Qt::AlignVCenter);
}

TEST(StyleSheets, LampsAndProgressBar)
{
    // A radius of 6px is half of the fixed 12px side, which makes the square label a circle. The
    // three lamp styles differ only in the colour that follows.
    const QString circle = QStringLiteral(
        "border-radius: 6px; min-height: 12px; max-height: 12px; min-width: 12px; "
        "max-width: 12px; ");
    EXPECT_EQ(rx_tx_white_stylesheet, circle + "background-color: white;");
    EXPECT_EQ(rx_stylesheet, circle + "background-color: green;");
    EXPECT_EQ(tx_stylesheet, circle + "background-color: red;");
    EXPECT_EQ(progressbar_stylesheet, QStringLiteral("QProgressBar::chunk {background-color: green;}"));
}

TEST_F(MainWindowTest, LayoutOnScreenAndWhenWidened)
{
    // The window has to be on screen, because a layout gives its widgets their final positions
    // only when it is activated.
    MainWindow& w = show_window();
    const MainWindowUi& ui = w.widgets();

    // Status bar, left to right, with the extra gap each widget has before it.
    const std::vector<std::pair<QWidget*, int>> statusbar = {
        {ui.btn_select_port, 0},
        {ui.label_current_port, 0},
        {ui.label_tx, 30},
        {ui.tx, 0},
        {ui.label_rx, 30},
        {ui.rx, 0},
        {ui.label_trans_packets, 30},
        {ui.label_rec_packets, 30},
        {ui.label_count_of_log_entries, 30},
        {ui.label_session_time, 50},
        {ui.label_monitoring_process_in_progress, 30},
    };
    // The first pair has no extra gap, so its distance is the bar's own spacing. Subtracting it
    // leaves the added part: with a spacing of 6, label_tx would start 36 pixels after the port
    // label, and 36 - 6 = 30.
    const int item_spacing = left_of(w, ui.label_current_port) - right_of(w, ui.btn_select_port);
    EXPECT_GE(item_spacing, 0);
    for (size_t i = 1; i < statusbar.size(); ++i) {
        const int gap = left_of(w, statusbar[i].first) - right_of(w, statusbar[i - 1].first);
        EXPECT_EQ(gap - item_spacing, statusbar[i].second) << "status-bar item " << i;
    }
    EXPECT_EQ(ui.tx->width(), 12);
    EXPECT_EQ(ui.rx->width(), 12);

    const int central_left = w.centralWidget()->mapTo(&w, QPoint(0, 0)).x();
    const QMargins margins = w.centralWidget()->layout()->contentsMargins();
    EXPECT_EQ(left_of(w, ui.filter_datetime_from), central_left + margins.left() + 50);
    EXPECT_EQ(ui.filter_event_code->width(), 65);
    // At the starting width the filter row may already be squeezed, so 50 is only an upper limit
    // here; after the widening below it must be exactly 50.
    EXPECT_LE(ui.filter_mzo->width(), 50);
    EXPECT_GT(left_of(w, ui.btn_filter), right_of(w, ui.checkbox_add_param));

    // A lambda, because the central widget's width has to be read again after the resize; its left
    // edge and the margins stay the same.
    const auto right_edge = [&] {
        return central_left + w.centralWidget()->width() - margins.right();
    };
    EXPECT_EQ(right_of(w, ui.btn_save_to_file), right_edge());

    // Widening: the filter row and the status bar stay put at the left, the
    // buttons follow the right edge and the description column takes the rest.
    std::vector<int> statusbar_x;
    for (const auto& item : statusbar)
        statusbar_x.push_back(left_of(w, item.first));
    const int filter_x = left_of(w, ui.filter_datetime_from);
    const int buttons_x = left_of(w, ui.btn_monitoring);
    const int description_width = ui.table->columnWidth(8);
    const int add_param_width = ui.table->columnWidth(7);
    const int central_width = w.centralWidget()->width();

    w.resize(w.width() + 300, w.height());
    // A shown window may get its new size only after the window system answers, so the test waits
    // for it. The processEvents() call then lets the nested layouts settle before anything is
    // measured.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.centralWidget()->width() == central_width + 300; }));
    QApplication::processEvents();

    for (size_t i = 0; i < statusbar.size(); ++i)
        EXPECT_EQ(left_of(w, statusbar[i].first), statusbar_x[i]) << "status-bar item " << i;
    EXPECT_EQ(left_of(w, ui.filter_datetime_from), filter_x);
    EXPECT_GT(left_of(w, ui.btn_monitoring), buttons_x);
    EXPECT_EQ(right_of(w, ui.btn_save_to_file), right_edge());
    // The last column takes all 300 added pixels, and its neighbour must take none.
    EXPECT_EQ(ui.table->columnWidth(8), description_width + 300);
    EXPECT_EQ(ui.table->columnWidth(7), add_param_width);
    EXPECT_EQ(ui.filter_mzo->width(), 50);
    EXPECT_EQ(ui.filter_event_code->width(), 65);
}

// A narrower window: the filter row gives up width first, down to what its
// fields and captions' words need; narrower still, the buttons go to a row of
// their own beneath it. No control is cut or overlaps another.
TEST_F(MainWindowTest, ToolbarGivesUpFilterWidthThenWrapsTheButtons)
{
    MainWindow& w = show_window();
    const MainWindowUi& ui = w.widgets();
    // The toolbar is the first item of the central layout. The cast gives null if another kind of
    // layout stands there, and the assertion then stops the test.
    auto toolbar = dynamic_cast<ToolbarLayout*>(w.centralWidget()->layout()->itemAt(0)->layout());
    ASSERT_NE(toolbar, nullptr);
    QLayoutItem* filter_row = toolbar->itemAt(0);
    QLayoutItem* buttons = toolbar->itemAt(1);
    // QLayout::spacing() can return a negative value when no spacing is set; that must not shorten
    // the sums below.
    const int gap = std::max(0, toolbar->spacing());
    // The natural width is what the row would like to have, the narrowest is the least it can take
    // and still be one row. The cases below are placed around these two values.
    const int natural = filter_row->sizeHint().width() + gap + buttons->sizeHint().width();
    const int narrowest = filter_row->minimumSize().width() + gap + buttons->minimumSize().width();
    ASSERT_LT(narrowest, natural);
    // The captions whose trailing spaces widen their groups.
    QList<QLabel*> captions;
    // The captions are recognised by their trailing spaces and by lying above the МЗО field. "Дата
    // и время" and "-" have no such spaces, which leaves six of the eight captions.
    for (QLabel* label : w.centralWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->text() != label->text().trimmed() &&
            label->mapTo(&w, QPoint(0, 0)).y() < ui.filter_mzo->mapTo(&w, QPoint(0, 0)).y())
            captions << label;
    }
    ASSERT_EQ(captions.size(), 6);

    // The window's width beyond the toolbar's. Adding it to a wanted toolbar width gives the
    // window width to ask for.
    const int extra = w.width() - toolbar->geometry().width();
    struct Case {
        const char* name;
        int toolbar_width;
        bool one_row;
        bool captions_natural;
    };
    // If natural were 1000 and narrowest 800, the widths would be 1040, 900 and 799. In the last
    // case the buttons leave the row, so the filter row has the line to itself and its captions
    // get their natural width back.
    const Case cases[] = {
        {"natural", natural + 40, true, true},
        {"filter row gives up width", (natural + narrowest) / 2, true, false},
        {"buttons in a second row", narrowest - 1, false, true},
    };
    for (const Case& c : cases) {
        w.resize(c.toolbar_width + extra, w.height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return toolbar->geometry().width() == c.toolbar_width; }))
            << c.name;
        // Delivers the layout requests still in the queue, so that the positions read below are
        // final.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(toolbar->fits_one_row(c.toolbar_width), c.one_row) << c.name;

        const int filter_bottom = ui.filter_datetime_from->mapTo(&w, QPoint(0, 0)).y() +
                                  ui.filter_datetime_from->height();
        // In one row the buttons start above the bottom of the date field; once wrapped, they
        // start at or below it.
        EXPECT_EQ(ui.btn_monitoring->mapTo(&w, QPoint(0, 0)).y() < filter_bottom, c.one_row) << c.name;
        // QRect::right() is the last column inside the rectangle, while right_of() gives the one
        // after it, hence the + 1.
        EXPECT_EQ(right_of(w, ui.btn_save_to_file),
                  w.centralWidget()->mapTo(&w, QPoint(0, 0)).x() + toolbar->geometry().right() + 1)
            << c.name;
        bool all_natural = true;
        for (QLabel* caption : captions) {
            EXPECT_GE(caption->width(), caption->minimumWidth()) << c.name;
            // One caption below its size hint makes this false, so the middle case needs at least
            // one narrowed caption and the other two need none.
            all_natural = all_natural && caption->width() >= caption->sizeHint().width();
        }
        EXPECT_EQ(all_natural, c.captions_natural) << c.name;
        for (QDateTimeEdit* edit : {ui.filter_datetime_from, ui.filter_datetime_to})
            EXPECT_GE(edit->width(), edit->minimumWidth()) << c.name;

        // Direct children share one parent, so their geometry() rectangles are in the same
        // coordinates and can be compared without mapping.
        const QList<QWidget*> controls =
            w.centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* control : controls) {
            EXPECT_TRUE(w.centralWidget()->rect().contains(control->geometry()))
                << c.name << ": " << control->objectName().toStdString();
            for (QWidget* other : controls) {
                if (other == control)
                    continue;
                EXPECT_FALSE(control->geometry().intersects(other->geometry()))
                    << c.name << ": " << control->objectName().toStdString() << " overlaps "
                    << other->objectName().toStdString();
            }
        }
    }
}

TEST_F(MainWindowTest, StatedWidthsDoNotCutTheirText)
{
    MainWindow& w = show_window();
    const MainWindowUi& ui = w.widgets();
    // A row of long values, such as a five-digit number and a ten-digit parameter, so that the
    // cells as well as the headers press on the stated widths.
    w.add_row_in_table(make_event(65535, "2026.12.15 12:15:59", 148, 40, 15, 4294967295u));
    QApplication::processEvents();

    QTableView* t = ui.table;
    // The same widths as in the EventTable test, without the last column, which stretches; a
    // change to one list has to be made in the other.
    const int stated[] = {50, 125, 50, 50, 50, 50, 85, 98};
    for (int column = 0; column < 8; ++column) {
        EXPECT_GE(t->columnWidth(column), stated[column]) << column;
        // Wide enough for the header and for the cells the view itself would fit.
        EXPECT_GE(t->columnWidth(column), t->horizontalHeader()->sectionSizeHint(column)) << column;
        // QTableView makes sizeHintForColumn() protected, but it is public in QAbstractItemView,
        // so the cast is what allows the call.
        EXPECT_GE(t->columnWidth(column), static_cast<QAbstractItemView*>(t)->sizeHintForColumn(column))
            << column;
    }
    for (QDateTimeEdit* edit : {ui.filter_datetime_from, ui.filter_datetime_to}) {
        EXPECT_GE(edit->width(), 130);
        EXPECT_GE(edit->width(), edit->sizeHint().width());
    }
}

TEST_F(MainWindowTest, TypingStartsInMzoFilter)
{
    MainWindow& w = make_window();
    const MainWindowUi& ui = w.widgets();
    // Before the window is shown this is only the child that will receive the focus. The
    // application's focus widget can be checked once the window is active, which is why the wait
    // follows.
    EXPECT_EQ(w.focusWidget(), ui.filter_mzo);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(QApplication::focusWidget(), ui.filter_mzo);

    // The keys go to whichever widget has the focus, not to the field by name, so the text arrives
    // there only if the focus is right.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    EXPECT_EQ(ui.filter_mzo->text(), QStringLiteral("12"));
}

TEST_F(MainWindowTest, ConstructionDeletesStoredEvents)
{
    Event event;
    event.number = 1;
    event.date_time = make_naive_datetime(QDate(2024, 5, 6), QTime(7, 8, 9));
    event.mzo = 1;
    event.event_code = 148;
    // Stored before the window exists, because its construction is what should delete them. The
    // same event three times still counts as three, so the number does not have to be unique.
    insert_events(*store, {event, event, event});
    ASSERT_EQ(count_events(*store), 3);

    make_window();
    EXPECT_EQ(count_events(*store), 0);
}

#ifdef Q_OS_UNIX
// A pseudo-terminal that the port list shows by its device path.
class ListedPseudoTerminal {
public:
    ListedPseudoTerminal()
    {
        char name[256] = {};
        // Both ends stay open for the life of the object, so the device path remains valid while a
        // test uses it. A failure throws, so no object exists without a terminal.
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        path = QString::fromLocal8Bit(name);
        // The variable adds the path to the port list. It is held in an optional because the path
        // is known only after openpty() has succeeded.
        listed_.emplace(EXTRA_PORTS_ENV, path.toLocal8Bit());
    }
    ~ListedPseudoTerminal()
    {
        ::close(slave_);
        ::close(master_);
    }
    QString path;

private:
    int master_ = -1;
    int slave_ = -1;
    std::optional<EnvironmentVariable> listed_;
};
#endif

TEST_F(MainWindowTest, PortLabelFollowsRememberedPortOnlyWhenListed)
{
    struct Case {
        const char* name;
        std::optional<QString> remembered;
        bool expect_remembered;
    };
    std::vector<Case> cases = {
        {"nothing remembered", std::nullopt, false},
        {"remembered port absent", QStringLiteral("/dev/no-such-port-mzo"), false},
    };
#ifdef Q_OS_UNIX
    // Declared outside the loop, since the terminal has to exist when the last case builds its
    // window. The assertion after it checks that the port really is listed; otherwise that case
    // would test the wrong branch.
    ListedPseudoTerminal pty;
    ASSERT_TRUE(get_ports().contains(pty.path));
    cases.push_back({"remembered port present", pty.path, true});
#endif
    // The remembered port is written before make_window(), because the label is set during
    // construction. All cases use one store, so the case without a port has to delete what may be
    // there.
    for (const Case& c : cases) {
        if (c.remembered)
            remember_combobox(*store, *c.remembered);
        else
            delete_remembered_combobox(*store);
        // The remember flag does not matter at start-up.
        remember_checkbox(*store, false);
        MainWindow& w = make_window();
        const MainWindowUi& ui = w.widgets();
        // A remembered port that is not in the list is treated like none at all: the label shows
        // NO_PORT_SELECTED after the colon.
        const QString expected = QStringLiteral(": ")
                                 + (c.expect_remembered ? *c.remembered : NO_PORT_SELECTED);
        EXPECT_EQ(ui.label_current_port->text(), expected) << c.name;
    }
}

// Every fault of a message file, one of the five fixed texts or a file not
// in UTF-8, gets the same box naming the file (and line) and stops there.
TEST_F(MainWindowTest, BrokenMessageFileShowsBoxAndStopsConstruction)
{
    struct Case {
        const char* name;
        QString file;
        QByteArray contents;
        QString text;
    };
    const Case cases[] = {
        {"empty", PVN_MESSAGES_FILE, QByteArray(),
         QStringLiteral("файл messages/PVN_Messages.txt пуст. \n Устраните ошибку и перезапустите программу.")},
        {"not UTF-8", MZO_MESSAGES_FILE, QByteArray("100 red \xff\xfe\n"),
         QStringLiteral("Файл messages/MZO_Messages.txt не является текстом в кодировке UTF-8: строка 1 записана в "
                        "другой кодировке. Сохраните файл в кодировке UTF-8. \n Устраните ошибку и перезапустите "
                        "программу.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are restored first, or the file emptied by the first case would still be
        // broken when the second case runs.
        for (const QString& file : {PVN_MESSAGES_FILE, MZO_MESSAGES_FILE})
            workdir.write_file(file, read_bytes(source_path(file)));
        workdir.write_file(c.file, c.contents);
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Set up before make_window(), because the box blocks inside the construction; closing it
        // lets the call return. The icon starts as NoIcon, so a box that never appears fails the
        // icon check too.
        when_modal_appears([&](QWidget* modal) {
            auto box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->close();
        });

        MainWindow& w = make_window();

        // The window object is still returned after a failed check, so its start_up() value is how
        // a caller learns that it is not ready.
        EXPECT_EQ(w.start_up(), MainWindow::StartUp::messages_files_invalid);
        EXPECT_EQ(icon, QMessageBox::Information);
        EXPECT_EQ(title, QStringLiteral("Ошибка"));
        EXPECT_EQ(text, c.text);
        // Nothing after the check ran: no connection for the listings.
        EXPECT_FALSE(w.jobs().listing_session_open());
    }
}

}  // namespace
