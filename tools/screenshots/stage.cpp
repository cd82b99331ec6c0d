/*
 * Watches the whole application for windows being shown and pairs each with a queued step, whose
 * action can drive the window or take its picture. The event filter runs an at-once step inside
 * the show event itself; other windows go through a zero timer to answer(). Both paths draw from
 * one list of steps, and a step leaves it when matched, so an empty list means that every step
 * found its window. Failures gather in a shared list of faults instead of being thrown.
 */
#include "stage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int TITLE_HEIGHT = 26;

// The widget as the user sees it in a frame: a plain title strip over it
// (offscreen windows have no frame of the system's).
QPixmap framed(QWidget* widget, QWidget* popup)
{
    QPixmap body = widget->grab();
    if (popup) {
        QPainter over(&body);
        over.drawPixmap(popup->mapToGlobal(QPoint()) - widget->mapToGlobal(QPoint()), popup->grab());
    }
    if (!widget->isWindow())
        return body;
    // One pixel of grey stays visible on every side. A 100×50 body gives a 102×77 picture: strip
    // in rows 1–25, body in rows 26–75, border in rows 0 and 76.
    QPixmap picture(body.width() + 2, body.height() + TITLE_HEIGHT + 1);
    picture.fill(QColor(0x9a, 0x9a, 0x9a));
    QPainter painter(&picture);
    const QRect strip(1, 1, body.width(), TITLE_HEIGHT - 1);
    painter.fillRect(strip, QColor(0xee, 0xee, 0xee));
    int text_left = strip.left() + 8;
    const QIcon icon = widget->windowIcon();
    if (!icon.isNull()) {
        painter.drawPixmap(text_left, strip.top() + (strip.height() - 16) / 2, icon.pixmap(16, 16));
        text_left += 22;
    }
    QFont font = widget->font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(text_left, strip.top(), strip.right() - text_left, strip.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, widget->windowTitle());
    painter.drawPixmap(1, TITLE_HEIGHT, body);
    return picture;
}

}  // namespace

Stage::Stage(QString folder) : folder_(std::move(folder))
{
    // The filter sits on the application object to see every widget's events, so the QApplication
    // must exist before a Stage does.
    qApp->installEventFilter(this);
}

Stage::~Stage()
{
    qApp->removeEventFilter(this);
}

void Stage::expect(const QString& what, Match match, Act act)
{
    steps_.append({what, std::move(match), std::move(act), false});
}

void Stage::expect_at_once(const QString& what, Match match, Act act)
{
    steps_.append({what, std::move(match), std::move(act), true});
}

bool Stage::take(QWidget* window, bool at_once, Step& step)
{
    for (int i = 0; i < steps_.size(); ++i) {
        if (steps_[i].at_once == at_once && steps_[i].match(window)) {
            // The step leaves the list before its action runs, so the action may queue further
            // steps or show windows without being matched twice. Of two steps with equal matches,
            // the one added first goes first.
            step = steps_.takeAt(i);
            return true;
        }
    }
    return false;
}

bool Stage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto window = static_cast<QWidget*>(watched);
    // A drop-down list is part of the window it drops from, not a step's.
    if (!window->isWindow() || qobject_cast<QMainWindow*>(window) || window->windowType() == Qt::Popup)
        return false;
    Step step;
    if (take(window, true, step)) {
        step.act(window);
        return false;
    }
    // The window may be deleted or hidden before the timer fires; it is then skipped and its step
    // keeps waiting.
    QPointer<QWidget> shown(window);
    // The timer also fires inside a dialog's own exec() loop, so a step can press buttons while
    // the code that opened the dialog is still blocked there.
    QTimer::singleShot(0, this, [this, shown] {
        if (shown && shown->isVisible())
            answer(shown);
    });
    return false;
}

void Stage::answer(QWidget* window)
{
    Step step;
    if (take(window, false, step)) {
        step.act(window);
        return;
    }
    QString text = window->windowTitle();
    if (auto box = qobject_cast<QMessageBox*>(window))
        text += QStringLiteral(": ") + box->text();
    faults << QStringLiteral("unexpected window: ") + text;
    // Closing ends a modal dialog's exec(), which would otherwise keep its caller blocked.
    window->close();
}

void Stage::shoot(QWidget* widget, const QString& name, QWidget* popup)
{
    // Texts written just after the window was shown have asked for a new
    // layout that the user sees at once; it is due before the picture.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
    if (!framed(widget, popup).save(path, "PNG")) {
        faults << QStringLiteral("cannot write ") + path;
        return;
    }
    saved << name;
    std::fprintf(stdout, "%s\n", qPrintable(path));
    std::fflush(stdout);
}

void Stage::wait_until(const std::function<bool()>& done, const QString& what, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Checked only between rounds: a handler that blocks inside processEvents delays the
        // timeout.
        if (clock.elapsed() > timeout_ms) {
            faults << QStringLiteral("timed out waiting for ") + what;
            return;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // This short loop sleeps about 10 ms between checks while still delivering events, instead
        // of spinning.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

QStringList Stage::waiting() const
{
    QStringList names;
    for (const Step& step : steps_)
        names << step.what;
    return names;
}

Stage::Match titled(const QString& title)
{
    return [title](QWidget* window) { return window->windowTitle() == title; };
}

Stage::Match box_saying(const QString& text)
{
    return [text](QWidget* window) {
        auto box = qobject_cast<QMessageBox*>(window);
        return box && box->text().contains(text);
    };
}
