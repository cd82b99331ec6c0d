// Help and About in the main window: F1 opens the help window, the context
// menu offers both; monitoring goes on while About is open.
#include <QtGlobal>

#if defined(Q_OS_UNIX)

#include "device/commands.h"
#include "monitoring_fixture.h"
#include "support/modal_helpers.h"
#include "ui/dialogs/about_program_dialog.h"
#include "ui/dialogs/help_dialog.h"
#include "unit_log.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

using AboutEntryTest = MonitoringWindowTest;

// Runs `handle` on the first popup menu that opens (from inside its own loop).
void when_popup_appears(std::function<void(QMenu*)> handle)
{
    auto timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            timer->stop();
            timer->deleteLater();
            handle(menu);
        }
    });
    timer->start();
}

struct AboutShown {
    QPointer<QWidget> dialog;
    bool is_about_dialog = false;
    QString title;
    QSize size;
    QSize minimum;
    QSize maximum;
};

// Records the About dialog when it is the active modal window and closes it.
void close_about_when_shown(AboutShown& shown)
{
    when_modal_appears([&shown](QWidget* modal) {
        shown.dialog = modal;
        shown.is_about_dialog = qobject_cast<AboutProgramDialog*>(modal) != nullptr;
        shown.title = modal->windowTitle();
        shown.size = modal->size();
        shown.minimum = modal->minimumSize();
        shown.maximum = modal->maximumSize();
        modal->close();
    }, 5000);
}

TEST_F(AboutEntryTest, F1OpensHelpAndTheContextMenuAFreshAboutDialog)
{
    MainWindow& w = show_window();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // F1 shows the help window beside the main one (not modal); F1 again
    // brings the same window back rather than a second one.
    const auto help_windows = [] {
        QList<HelpDialog*> shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto help = qobject_cast<HelpDialog*>(top); help && help->isVisible())
                shown << help;
        return shown;
    };
    QTest::keyClick(w.widgets().table, Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return help_windows().size() == 1; }, 5000)) << "F1 opens help";
    QPointer<HelpDialog> help = help_windows().first();
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Справка"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QApplication::setActiveWindow(&w);
    QTest::keyClick(w.widgets().table, Qt::Key_F1);
    QApplication::processEvents();
    EXPECT_EQ(help_windows(), QList<HelpDialog*>{help.data()});
    help->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return help.isNull(); }, 5000)) << "discarded once closed";
    QApplication::setActiveWindow(&w);

    // A right click on the table offers both; "О программе" opens a new dialog.
    QString offered;
    when_popup_appears([&offered](QMenu* menu) {
        QAction* about = nullptr;
        for (QAction* action : menu->actions()) {
            offered += action->text() + QLatin1Char(';');
            if (action->text() == QStringLiteral("О программе"))
                about = action;
        }
        menu->close();
        if (about)
            about->trigger();
    });
    AboutShown by_menu;
    close_about_when_shown(by_menu);
    QWidget* viewport = w.widgets().table->viewport();
    const QPoint inside(viewport->width() / 2, viewport->height() / 2);
    QContextMenuEvent right_click(QContextMenuEvent::Mouse, inside, viewport->mapToGlobal(inside));
    QApplication::sendEvent(viewport, &right_click);
    ASSERT_TRUE(QTest::qWaitFor([&by_menu] { return !by_menu.title.isEmpty(); }, 5000));
    EXPECT_EQ(offered, QStringLiteral("Справка;О программе;Обмен с устройствами;"));
    ASSERT_TRUE(by_menu.is_about_dialog);
    EXPECT_TRUE(by_menu.dialog.isNull()) << "discarded once closed";
    EXPECT_EQ(by_menu.title, QStringLiteral("О программе"));
    // A fixed size: the stated one, or larger where the font needs more.
    EXPECT_EQ(by_menu.minimum, by_menu.maximum) << "a fixed size";
    EXPECT_EQ(by_menu.size, by_menu.minimum);
    EXPECT_GE(by_menu.size.width(), 270);
    EXPECT_GE(by_menu.size.height(), 280);
}

TEST_F(AboutEntryTest, MonitoringGoesOnWhileTheDialogIsOpen)
{
    simulator->add_unit(1, {});
    MainWindow& w = monitoring_window();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    press(w.widgets().btn_monitoring);
    ASSERT_TRUE(wait_until([this] { return requests_to(UNREAD_COUNT_REGISTER) >= 1; }, 5s));

    bool row_came_while_open = false;
    when_modal_appears([this, &row_came_while_open](QWidget* about) {
        simulator->append_event(1, EventGenerator(3).next());
        auto poll = new QTimer(about);
        poll->setInterval(10);
        auto waited = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [this, about, poll, waited, &row_came_while_open] {
            row_came_while_open = table_rows() == 1;
            if (row_came_while_open || ++*waited > 500) {
                poll->stop();
                about->close();
            }
        });
        poll->start();
    });
    // The context menu's entry, as a right click chooses it.
    auto* about = w.findChild<QAction*>(QStringLiteral("action_about"));
    ASSERT_NE(about, nullptr);
    about->trigger();
    EXPECT_TRUE(row_came_while_open);
    press(w.widgets().btn_monitoring);
}

}  // namespace

#endif
