#pragma once
// "Справка": the user guide, read from its Markdown file with its pictures,
// its table of contents as working links, outside links in the system's
// web browser.
#include <QDialog>
#include <QString>
#include <QTimer>

class QTextBrowser;
class QTextDocument;

// The guide's file name; its pictures lie in images/ beside it.
inline const QString USER_GUIDE_FILE_NAME = QStringLiteral("руководство-пользователя.md");

// Where the program finds the guide: docs/ beside the executable, where the
// packages and the build tree put it (not the working directory, which a
// shortcut or a scheduled task may set elsewhere).
QString installed_user_guide_path();

// The link target of a heading with the text `heading`, as the guide's
// table of contents writes it (and code hosts make it): lower case, blanks
// as hyphens, everything but letters, digits, '-' and '_' left out.
QString heading_link_target(const QString& heading);

// Gives every heading of `document` an anchor named by heading_link_target
// (a repeated target gets "-1", "-2"… as code hosts do), which Qt's Markdown
// reader does not make itself.
void add_heading_anchors(QTextDocument& document);
// Whether add_heading_anchors has given `document` its anchors.
bool has_heading_anchors(const QTextDocument& document);

class HelpDialog : public QDialog {
    Q_OBJECT
public:
    explicit HelpDialog(const QString& guide_path = installed_user_guide_path(), QWidget* parent = nullptr);

    QTextBrowser* browser = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After each document the browser loads: heading anchors, and pictures
    // no wider than the view.
    void prepare_document();
    void fit_pictures();

    // The width the pictures were last fitted to; -1: not yet for this document.
    int fitted_width_ = -1;
    QTimer fit_timer_;
};
