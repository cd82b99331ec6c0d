// The main window on the screens field PCs have: it keeps its stated geometry
// where that fits, takes the available area where not, and every control
// stays on the screen, whole and apart from the others; dialogs open within
// the screen too.
//
// The offscreen platform's screen is always 800×600, so each screen size runs
// in a child process of this program on Qt's VNC platform, whose screen takes
// any size (the VNC server listens on a free port while the child runs).
#include "support/modal_helpers.h"
#include "ui/main_window.h"
#include "ui/window_placement.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const char* const CHILD_MARK = "MZO_SCREEN_TEST_CHILD";
const QRect STATED_GEOMETRY(50, 50, 1500, 800);

bool in_child() { return qEnvironmentVariableIsSet(CHILD_MARK); }

// ---- The parent: one child per screen size ----

class ScreenSizes : public ::testing::TestWithParam<QSize> {};

TEST_P(ScreenSizes, WindowAndDialogsFitTheScreen)
{
    if (in_child())
        GTEST_SKIP() << "runs in the parent only";
    const QSize size = GetParam();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // At 96 dots per inch, as a Windows screen at 100 %; the VNC screen's
    // own physical size would make the fonts grow with the pixel count.
    const auto millimetres = [](int pixels) { return qRound(pixels * 25.4 / 96); };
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
    EXPECT_TRUE(output.contains(QStringLiteral("screen %1x%2").arg(size.width()).arg(size.height())))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(FieldScreens, ScreenSizes,
                         ::testing::Values(QSize(1366, 768), QSize(1600, 900), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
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
        show_within_screen(w);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        const bool fits = available.contains(STATED_GEOMETRY);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return fits ? w.geometry() == STATED_GEOMETRY : w.frameGeometry() == available;
        })) << "window at " << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
            << w.frameGeometry().width() << "x" << w.frameGeometry().height();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        return w;
    }

    QScreen* screen = nullptr;
    QRect available;
};

TEST_F(OnScreen, WindowKeepsItsStatedGeometryOrTakesTheAvailableArea)
{
    MainWindow& w = place_window();
    if (available.contains(STATED_GEOMETRY)) {
        EXPECT_FALSE(w.isMaximized());
        EXPECT_EQ(w.geometry(), STATED_GEOMETRY);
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
        {"About dialog", [&] { w.show_about_program_dialog(); }},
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

}  // namespace
