#pragma once
// The stage of the guide's pictures: waits for the windows that the main
// window's actions show, hands each to the step written for it, and saves
// pictures of widgets.
//
// Each step expects one window; the first waiting step whose match accepts a
// shown window takes it, once the code that showed it has written its texts.
// A window no step expects is a fault of the tour: it is closed and reported.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

class Stage : public QObject {
    Q_OBJECT
public:
    using Match = std::function<bool(QWidget*)>;
    using Act = std::function<void(QWidget*)>;

    explicit Stage(QString folder);
    ~Stage() override;

    // `what` names the step in reports.
    void expect(const QString& what, Match match, Act act);
    // Like expect, but `act` runs as the window is shown, before any event of
    // its own: for notices that may close again at once.
    void expect_at_once(const QString& what, Match match, Act act);

    // Saves `widget` as FOLDER/NAME.png; a window gets a title strip with
    // its title, as the system's frame would show it. An open `popup` (a
    // drop-down list, a window of its own) is drawn over it where it shows.
    void shoot(QWidget* widget, const QString& name, QWidget* popup = nullptr);

    // Runs the event loop until `done` holds, checking every few
    // milliseconds; a fault after timeout_ms.
    void wait_until(const std::function<bool()>& done, const QString& what, int timeout_ms = 30000);

    // Steps still waiting, and every fault so far (empty: all went as planned).
    QStringList waiting() const;
    QStringList faults;
    QStringList saved;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Step {
        QString what;
        Match match;
        Act act;
        bool at_once = false;
    };
    // The first waiting step that takes `window`, removed from the list.
    bool take(QWidget* window, bool at_once, Step& step);
    void answer(QWidget* window);

    QString folder_;
    QList<Step> steps_;
};

// Matches of common windows.
template <typename Widget>
Stage::Match is_a()
{
    return [](QWidget* window) { return qobject_cast<Widget*>(window) != nullptr; };
}
Stage::Match titled(const QString& title);
// A message box whose text contains `text`.
Stage::Match box_saying(const QString& text);
