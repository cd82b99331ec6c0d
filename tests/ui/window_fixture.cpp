/*
 * Gives each test a main window over its own fresh store and builds events for it. SetUp must have
 * filled the store before a window is made, because the window is built on that session. Showing a
 * window goes through making one, then waits for exposure and handles pending events so that tests
 * see placed widgets.
 */
#include "window_fixture.h"

#include "store/crud.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

void WindowTest::SetUp()
{
    QImage logo(32, 32, QImage::Format_ARGB32);
    logo.fill(Qt::darkBlue);
    QDir().mkpath(QStringLiteral("logo"));
    ASSERT_TRUE(logo.save(LOGO_FILE));
    store.emplace(get_session());
    create_tables(*store);
}

MainWindow& WindowTest::make_window()
{
    // A second call builds the new window before the assignment destroys the earlier one, so
    // references from earlier calls then dangle.
    window = std::make_unique<MainWindow>(*store, load_startup_dictionaries());
    return *window;
}

MainWindow& WindowTest::show_window()
{
    MainWindow& w = make_window();
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    return w;
}

Event make_event(qint64 number, const QString& date_time, qint64 event_code, qint64 mzo,
                 qint64 channel, qint64 addit_param, const QString& description)
{
    const QDateTime parsed =
        QDateTime::fromString(date_time, QStringLiteral("yyyy.MM.dd HH:mm:ss"));
    Event event;
    event.number = number;
    event.date_time = make_naive_datetime(parsed.date(), parsed.time());
    event.mzo = mzo;
    event.pvn = 2;
    event.au = 3;
    event.channel = channel;
    event.event_code = event_code;
    event.addit_param = addit_param;
    event.description = description;
    return event;
}
