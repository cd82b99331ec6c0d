// The About dialog's entry in the main window. Where no Windows system menu
// exists, F1 and the window's context menu open it; monitoring goes on
// while it is open.
#include <QtGlobal>

#if defined(Q_OS_UNIX)

#include "device/commands.h"
#include "monitoring_fixture.h"
#include "support/modal_helpers.h"
#include "ui/dialogs/about_program_dialog.h"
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

TEST_F(AboutEntryTest, F1AndTheContextMenuOpenAFreshAboutDialog)
{
    MainWindow& w = show_window();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    AboutShown by_key;
    close_about_when_shown(by_key);
    QTest::keyClick(w.widgets().table, Qt::Key_F1);
    ASSERT_TRUE(by_key.is_about_dialog) << "F1 opens the About dialog";
    EXPECT_TRUE(by_key.dialog.isNull()) << "discarded once closed";
    EXPECT_EQ(by_key.title, QStringLiteral("О программе"));
    EXPECT_EQ(by_key.size, QSize(270, 280));
    EXPECT_EQ(by_key.minimum, by_key.maximum) << "a fixed size";
    QApplication::processEvents();

    // A right click on the table offers the entry (before the line's
    // traffic); choosing it opens a new dialog.
    QStringList offered;
    when_popup_appears([&offered](QMenu* menu) {
        for (QAction* action : menu->actions())
            offered << action->text();
        const QList<QAction*> actions = menu->actions();
        menu->close();
        if (!actions.isEmpty())
            actions.first()->trigger();
    });
    AboutShown by_menu;
    close_about_when_shown(by_menu);
    QWidget* viewport = w.widgets().table->viewport();
    const QPoint inside(viewport->width() / 2, viewport->height() / 2);
    QContextMenuEvent right_click(QContextMenuEvent::Mouse, inside, viewport->mapToGlobal(inside));
    QApplication::sendEvent(viewport, &right_click);
    ASSERT_TRUE(QTest::qWaitFor([&by_menu] { return !by_menu.title.isEmpty(); }, 5000));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("О программе"), QStringLiteral("Обмен с устройствами")}));
    EXPECT_TRUE(by_menu.is_about_dialog);
    EXPECT_TRUE(by_menu.dialog.isNull());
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
    QTest::keyClick(w.widgets().table, Qt::Key_F1);
    EXPECT_TRUE(row_came_while_open);
    press(w.widgets().btn_monitoring);
}

}  // namespace

#endif
