// The main window on the screens field PCs have: it keeps its stated geometry
// where that fits, takes the available area where not, and every control
// stays on the screen, whole and apart from the others; dialogs open within
// the screen too.
//
// The offscreen platform's screen is always 800×600, so each screen size runs
// in a child process of this program on Qt's VNC platform, whose screen takes
// any size (the VNC server listens on a free port while the child runs).
#include "app/line_scan.h"
#include "device/line_traffic.h"
#include "support/clipped_texts.h"
#include "support/modal_helpers.h"
#include "app/reading_archive.h"
#include "store/crud.h"
#include "support/environment_variable.h"
#include "ui/dialogs/about_program_dialog.h"
#include "ui/dialogs/archive_dialog.h"
#include "ui/dialogs/canceling_mzo_reading_dialog.h"
#include "ui/dialogs/downloading_message_dialog.h"
#include "ui/dialogs/help_dialog.h"
#include "ui/dialogs/line_traffic_window.h"
#include "ui/dialogs/reading_progress_dialog.h"
#include "ui/dialogs/reading_results.h"
#include "ui/dialogs/report_progress_dialog.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"
#include "ui/dialogs/select_port_dialog.h"
#include "ui/dialogs/success_reading_multiple_dialog.h"
#include "ui/dialogs/success_reading_single_mzo_dialog.h"
#include "ui/main_window.h"
#include "ui/reading_screens.h"
#include "ui/window_placement.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

const char* const CHILD_MARK = "MZO_SCREEN_TEST_CHILD";
const QRect STATED_GEOMETRY(50, 50, 1500, 800);

bool in_child() { return qEnvironmentVariableIsSet(CHILD_MARK); }

// ---- The parent: one child per screen size ----

// A screen of the field: its size in pixels and its dots per inch (96 at
// 100 %, 120 at 125 %, 144 at 150 %, as Windows sets them for its fonts).
struct FieldScreen {
    QSize size;
    int dpi;
};

class ScreenSizes : public ::testing::TestWithParam<FieldScreen> {};

TEST_P(ScreenSizes, WindowAndDialogsFitTheScreen)
{
    if (in_child())
        GTEST_SKIP() << "runs in the parent only";
    const QSize size = GetParam().size;
    const int dpi = GetParam().dpi;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The VNC screen's dots per inch come from its physical size: fonts grow
    // with them, pixel sizes do not, as on Windows at 125 or 150 %.
    const auto millimetres = [dpi](int pixels) { return qRound(pixels * 25.4 / dpi); };
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("vnc:size=%1x%2:mmsize=%3x%4:port=0")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(millimetres(size.width()))
                           .arg(millimetres(size.height())));
    environment.insert(QLatin1String(CHILD_MARK), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=OnScreen.*")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Every case ran on the sized screen, none was skipped.
    EXPECT_TRUE(output.contains(QStringLiteral("screen %1x%2 at %3 dpi").arg(size.width()).arg(size.height()).arg(dpi)))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(FieldScreens, ScreenSizes,
                         ::testing::Values(FieldScreen{{1366, 768}, 96}, FieldScreen{{1600, 900}, 96},
                                           FieldScreen{{1920, 1080}, 96}, FieldScreen{{1920, 1080}, 120},
                                           FieldScreen{{1920, 1080}, 144}),
                         [](const ::testing::TestParamInfo<FieldScreen>& info) {
                             return std::to_string(info.param.size.width()) + "x" +
                                    std::to_string(info.param.size.height()) + "_at_" +
                                    std::to_string(info.param.dpi) + "dpi";
                         });

// ---- The child: the window on the screen it was given ----

QRect global_rect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The size below which a layout would not shrink the widget: its set
// minimum, else its own minimum hint, within its set maximum.
QSize needed_size(const QWidget* widget)
{
    const QSize hint = widget->minimumSizeHint();
    const QSize set = widget->minimumSize();
    return QSize(set.width() > 0 ? set.width() : hint.width(),
                 set.height() > 0 ? set.height() : hint.height())
        .boundedTo(widget->maximumSize());
}

class OnScreen : public WindowTest {
protected:
    void SetUp() override
    {
        if (!in_child())
            GTEST_SKIP() << "runs on a sized screen in a child process";
        WindowTest::SetUp();
        screen = QGuiApplication::primaryScreen();
        available = screen->availableGeometry();
        std::printf("screen %dx%d at %.0f dpi, available %d,%d %dx%d\n", screen->geometry().width(),
                    screen->geometry().height(), screen->logicalDotsPerInch(), available.x(),
                    available.y(), available.width(), available.height());
    }

    // Shows the window as the program does and waits until it has the
    // geometry it asked for and its layout has followed.
    MainWindow& place_window()
    {
        MainWindow& w = make_window();
        wanted = QRect(STATED_GEOMETRY.topLeft(), STATED_GEOMETRY.size().expandedTo(w.minimumSizeHint()));
        show_within_screen(w);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        const bool fits = available.contains(wanted);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return fits ? w.geometry() == wanted : w.frameGeometry() == available;
        })) << "window at " << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
            << w.frameGeometry().width() << "x" << w.frameGeometry().height();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        return w;
    }

    QScreen* screen = nullptr;
    QRect available;
    // The stated geometry, or larger where the window's font needs more.
    QRect wanted;
};

TEST_F(OnScreen, WindowKeepsItsStatedGeometryOrTakesTheAvailableArea)
{
    MainWindow& w = place_window();
    if (available.contains(wanted)) {
        EXPECT_FALSE(w.isMaximized());
        EXPECT_EQ(w.geometry(), wanted);
    } else {
        EXPECT_TRUE(w.isMaximized());
        EXPECT_EQ(w.frameGeometry(), available);
    }
    EXPECT_TRUE(available.contains(w.frameGeometry()));
}

TEST_F(OnScreen, EveryControlIsOnTheScreenWholeAndApart)
{
    MainWindow& w = place_window();
    const MainWindowUi& ui = w.widgets();
    w.add_row_in_table(make_event(65535, "2026.12.15 12:15:59", 148, 40, 15, 4294967295u));
    QApplication::processEvents();

    // Every widget of the three rows (the captions among them) is a direct
    // child of the central widget; the table's own parts are the table's.
    const QList<QWidget*> controls =
        w.centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_GE(controls.size(), 40);
    const QRect window_area = global_rect(w.centralWidget());
    for (QWidget* control : controls) {
        const std::string name = (control->objectName().isEmpty()
                                      ? QStringLiteral("label \"%1\"").arg(
                                            qobject_cast<QLabel*>(control)
                                                ? qobject_cast<QLabel*>(control)->text()
                                                : QString())
                                      : control->objectName())
                                     .toStdString();
        EXPECT_TRUE(control->isVisible()) << name;
        const QRect rect = global_rect(control);
        EXPECT_TRUE(available.contains(rect)) << name;
        EXPECT_TRUE(window_area.contains(rect)) << name;
        // Not squeezed below what its content needs (a caption: its words).
        const QSize needed = needed_size(control);
        EXPECT_GE(control->width(), needed.width()) << name;
        EXPECT_GE(control->height(), needed.height()) << name;
        for (QWidget* other : controls) {
            if (other == control)
                continue;
            EXPECT_FALSE(rect.intersects(global_rect(other)))
                << name << " overlaps " << other->objectName().toStdString();
        }
    }

    // The table keeps the rows' room and shows its first row.
    EXPECT_GE(ui.table->height(), 200);
    EXPECT_TRUE(ui.table->viewport()->rect().contains(ui.table->visualRect(ui.table->model()->index(0, 0))));

    // Where the buttons went: beside the filter row, or in a row beneath it.
    const bool one_row = global_rect(ui.btn_monitoring).top() < global_rect(ui.btn_filter).bottom();
    std::printf("window %dx%d: buttons %s\n", w.width(), w.height(),
                one_row ? "beside the filter row" : "in a second row");
    if (!one_row) {
        for (QPushButton* button : {ui.btn_monitoring, ui.btn_start_reading,
                                    ui.btn_download_from_file, ui.btn_save_to_file})
            EXPECT_GT(global_rect(button).top(), global_rect(ui.filter_datetime_from).bottom());
    }
    // The buttons keep the right end, the filter row the left.
    EXPECT_EQ(global_rect(ui.btn_save_to_file).right(),
              window_area.left() + w.centralWidget()->layout()->contentsRect().right());
    EXPECT_LT(global_rect(ui.filter_datetime_from).left(), global_rect(ui.btn_monitoring).left());
}

TEST_F(OnScreen, DialogsOpenWithinTheScreen)
{
    MainWindow& w = place_window();
    // A dialog with the window as parent, a message box and a dialog of its own.
    const std::vector<std::pair<const char*, std::function<void()>>> openers = {
        {"address dialog", [&] { w.widgets().btn_start_reading->click(); }},
        {"warning box", [&] { w.start_reading_all_mzo({1}); }},
        {"About dialog", [&] { w.findChild<QAction*>(QStringLiteral("action_about"))->trigger(); }},
    };
    for (const auto& [name, open] : openers) {
        QRect shown;
        when_modal_appears([&](QWidget* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            shown = dialog->frameGeometry();
            dialog->close();
        });
        open();
        ASSERT_FALSE(shown.isNull()) << name;
        EXPECT_TRUE(available.contains(shown))
            << name << " at " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
            << shown.height();
    }
}

// The results of a run of `count` units as the window fills its results
// dialog: the widest status comes last, where a dialog shown before it is
// filled does not see it at first.
QList<MZOReadingResult> run_results(int count)
{
    QList<MZOReadingResult> results;
    for (int adress = 1; adress <= count; ++adress) {
        MZOReadingResult result;
        result.adress = adress;
        result.status = adress == count ? QStringLiteral("Ошибка чтения") : QStringLiteral("Успешно");
        result.total_events_count = 65535;
        result.received_events_count = 65535;
        result.elapsed_seconds = 2 * 86400 - 1;
        results << result;
    }
    return results;
}

// The results dialog as the window shows it: on the screen first, then filled.
std::unique_ptr<SuccessReadingMultipleDialog> results_dialog(int units)
{
    auto dialog = std::make_unique<SuccessReadingMultipleDialog>();
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    fill_mzo_reading_results_table(dialog->table, run_results(units));
    dialog->fit_to_content();
    dialog->label_count_of_logs_statistic->setText(QStringLiteral("Итого записей: %1").arg(units * 65535));
    dialog->label_final_loading_time->setText(QStringLiteral("Общее время чтения: 1 д. 23:59:59"));
    return dialog;
}

// Every dialog of a reading run, the address dialog after "Найти", the
// traffic window, "О программе", "Справка" and the port and report dialogs,
// with their longest texts: at every screen's dots per inch each text and
// column shows whole and each dialog lies within the screen.
TEST_F(OnScreen, DialogTextsShowWhole)
{
    MainWindow& w = place_window();
    LineScanController line_scan;
    LineScanController noisy_line_scan;  // the second address dialog's own
    auto traffic = std::make_shared<LineTraffic>();
    LineExchange exchange;
    exchange.unit = 40;
    exchange.function = 3;
    exchange.start_register = 976;
    exchange.register_count = 1;
    exchange.request_length = 8;
    exchange.reply_length = 7;
    traffic->record(exchange);

    std::vector<std::pair<const char*, std::unique_ptr<QDialog>>> dialogs;
    auto progress = std::make_unique<ReadingProgressDialog>(*w.findChild<ReadingScreens*>());
    progress->label_mzo_adress->setText(QStringLiteral("Адрес МЗО-И: 40"));
    progress->progressbar->setValue(100);
    progress->time_passed->setText(QStringLiteral("   23:59:59"));
    progress->time_left->setText(QStringLiteral("23:59:59   "));
    dialogs.emplace_back("progress", std::move(progress));
    auto unit_result = std::make_unique<SuccessReadingSingleMZODialog>();
    unit_result->setWindowTitle(QStringLiteral("Чтение прекращено"));
    unit_result->label_number_of_log_entries->setText(QStringLiteral("Вычитано:    65535 из 65535 "));
    unit_result->label_time_passed->setText(QStringLiteral("Время:    23:59:59"));
    dialogs.emplace_back("unit's result", std::move(unit_result));
    dialogs.emplace_back("cancelling",
                         std::make_unique<CancelingMZOReadingDialog>(QStringLiteral("Подождите, идет отмена чтения...")));
    dialogs.emplace_back("waiting", std::make_unique<DownloadingMessageDialog>(
                                        QStringLiteral("Подождите, идет загрузка данных из файла")));
    dialogs.emplace_back("results of 3 units", results_dialog(3));
    dialogs.emplace_back("results of 40 units", results_dialog(40));
    auto adresses = std::make_unique<SelectMZOAdressDialog>(*w.findChild<ReadingScreens*>(), line_scan);
    adresses->show();
    LineScanResult scan;
    scan.mzo_adresses = {1, 2, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 40};
    scan.other_devices = {ScanAnswer{4, 12}, ScanAnswer{6, 3}, ScanAnswer{38, 255}};
    scan.asked = 40;
    scan.total = 40;
    scan.elapsed_ms = 9876;
    emit line_scan.scan_finished(scan);
    dialogs.emplace_back("addresses after a search", std::move(adresses));
    auto nothing_found = std::make_unique<SelectMZOAdressDialog>(*w.findChild<ReadingScreens*>(), noisy_line_scan);
    nothing_found->show();
    LineScanResult noisy;
    noisy.other_devices = {ScanAnswer{7, 0, 2}, ScanAnswer{38, 0, 11}};
    noisy.faulty = {ScanFault{5, QStringLiteral("ответ с неверной контрольной суммой (CRC)")}};
    noisy.line_condition = QStringLiteral("байты без кадров: другая скорость или перепутаны A и B");
    noisy.asked = 40;
    noisy.total = 40;
    noisy.elapsed_ms = 9876;
    emit noisy_line_scan.scan_finished(noisy);
    dialogs.emplace_back("addresses after a search that found no МЗО-И", std::move(nothing_found));
    dialogs.emplace_back("port", std::make_unique<SelectPortDialog>(*store));
    dialogs.emplace_back("traffic", std::make_unique<LineTrafficWindow>(traffic, FileChooser{}));
    dialogs.emplace_back("about of a test build", std::make_unique<AboutProgramDialog>(MakerContacts{}));
    dialogs.emplace_back("about with the maker's contacts",
                         std::make_unique<AboutProgramDialog>(MakerContacts{
                             QStringLiteral("https://www.maker-of-the-units.example"),
                             QStringLiteral("technical-support@maker-of-the-units.example"),
                             QStringLiteral("+7 495 123-45-67"), true}));
    dialogs.emplace_back("help", std::make_unique<HelpDialog>(
                                     QStringLiteral(MZO_SOURCE_DIR "/docs/") + USER_GUIDE_FILE_NAME));
    dialogs.emplace_back("report's progress", std::make_unique<ReportProgressDialog>());
    // The archive with its widest entries: 40 units of three statuses.
    const EnvironmentVariable archive_folder("MZO_ARCHIVE_DIR",
                                             QFile::encodeName(workdir.file(QStringLiteral("Архив"))));
    insert_events(*store, {make_event(65535, "2026.05.01 10:00:00", 2)});
    ArchiveEntry entry;
    entry.started = QDateTime(QDate(2026, 5, 1), QTime(10, 0));
    entry.port = QStringLiteral("/dev/ttyUSB0");
    entry.store_path = store->path();
    entry.last_id = 1;
    for (int adress = 1; adress <= 40; ++adress) {
        entry.adresses << adress;
        const char* status = adress == 6 ? "Нет связи" : adress == 40 ? "Ошибка чтения" : "Успешно";
        entry.units << ArchiveUnit{adress, QString::fromUtf8(status), 65535, 1, 1, {}};
    }
    ReadingArchive archive;
    for (const QString& source : {ARCHIVE_SOURCE_READING, ARCHIVE_SOURCE_MZO_READ, ARCHIVE_SOURCE_MONITORING,
                                  ARCHIVE_SOURCE_RECOVERED}) {
        entry.source = source;
        archive.write_now(entry);
    }
    dialogs.emplace_back("archive", std::make_unique<ArchiveDialog>());

    for (auto& [name, dialog] : dialogs) {
        SCOPED_TRACE(name);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        std::printf("%s: %dx%d\n", name, dialog->width(), dialog->height());
        EXPECT_EQ(clipped_texts(*dialog), QStringList());
        EXPECT_TRUE(available.contains(dialog->frameGeometry()))
            << "at " << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " "
            << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
        dialog->close();
    }
}

// The event table with the widest values: every column but the description,
// which takes the rest, shows its header and its values whole; so does every
// other text of the window.
TEST_F(OnScreen, WindowTextsShowWhole)
{
    MainWindow& w = place_window();
    w.add_row_in_table(make_event(65542, "2023.12.31 23:59:59", 148, 40, 15, 4294967295u));
    QApplication::processEvents();
    EXPECT_EQ(clipped_texts(w, LastColumn::may_elide), QStringList());
}

}  // namespace
