/*
 * Shows the recorded exchanges as text by polling: a timer calls take_new_exchanges, which asks
 * the ring for what lies past shown_up_to_, appends it and moves that mark on. Showing, hiding and
 * pausing decide whether the timer runs, and the pause button's checked state is the one record of
 * a pause. Because the mark outlives hiding and pausing, the next read carries on where the last
 * one stopped. Copying and saving work from the text in the editor, not from the ring, so they
 * give what the user sees.
 */
#include "ui/dialogs/line_traffic_window.h"

#include "device/line_traffic.h"
#include "log/logs_configs.h"
#include "ui/dialogs/window_logo.h"
#include "ui/proposed_files.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString PAUSE_TEXT = QStringLiteral("Пауза");
const QString GO_ON_TEXT = QStringLiteral("Продолжить");
const QString SAVE_CAPTION = QStringLiteral("Сохранить обмен с устройствами");
const QString SAVE_FILTER = QStringLiteral("Text files (*.txt)");

// The columns line up only in a font of fixed pitch; a platform without a
// fixed system font (offscreen) gets one by its style.
QFont fixed_pitch_font()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFontInfo describes the font actually matched, while the QFont holds just the request, so
    // this is what tells whether the pitch is really fixed.
    if (QFontInfo(font).fixedPitch())
        return font;
    font = QFont(QStringLiteral("Monospace"));
    // The family name may match nothing on the platform; the style hint then steers the choice to
    // a typewriter face.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// 980×520 at 96 dpi; with a larger font, as many characters and lines (an
// exchange's request, outcome and the start of its bytes), within the screen.
QSize initial_size(const QPlainTextEdit& text, const QWidget* parent)
{
    const QFontMetrics metrics(text.font());
    // The larger value wins in each direction: digits 8 px wide give 122 * 8 = 976, so 980 stays,
    // while 10 px gives 1220. A line spacing of 20 px gives exactly 520, and 24 px gives 624.
    const QSize wanted(std::max(980, 122 * metrics.horizontalAdvance(QLatin1Char('0'))),
                       std::max(520, 26 * metrics.lineSpacing()));
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // A tenth of the screen stays free in each direction: an available area of 1280×720 limits the
    // window to 1152×648. Without a screen the wanted size is used as it is.
    return screen ? wanted.boundedTo(screen->availableGeometry().size() * 0.9) : wanted;
}

}  // namespace

LineTrafficWindow::LineTrafficWindow(std::shared_ptr<const LineTraffic> traffic, FileChooser chooser,
                                     QWidget* parent)
    : QDialog(parent), traffic_(std::move(traffic)), chooser_(std::move(chooser))
{
    setWindowTitle(QStringLiteral("Обмен с устройствами"));
    setObjectName(QStringLiteral("line_traffic_window"));
    set_window_logo(*this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    text_traffic = new QPlainTextEdit(this);
    text_traffic->setObjectName(QStringLiteral("text_traffic"));
    text_traffic->setReadOnly(true);
    // An exchange's line stays one line on screen however long its bytes are; wrapping would break
    // the columns.
    text_traffic->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_traffic->setFont(fixed_pitch_font());
    // The ring's whole content, two lines an exchange, and no more.
    text_traffic->setMaximumBlockCount(2 * traffic_->capacity());
    layout->addWidget(text_traffic);

    auto* buttons = new QHBoxLayout;
    label_state = new QLabel(this);
    label_state->setObjectName(QStringLiteral("label_state"));
    btn_pause = new QPushButton(PAUSE_TEXT, this);
    btn_pause->setObjectName(QStringLiteral("btn_pause"));
    btn_pause->setCheckable(true);
    btn_copy = new QPushButton(QStringLiteral("Копировать"), this);
    btn_copy->setObjectName(QStringLiteral("btn_copy"));
    btn_save = new QPushButton(QStringLiteral("Сохранить в файл"), this);
    btn_save->setObjectName(QStringLiteral("btn_save"));
    buttons->addWidget(label_state, 1);
    buttons->addWidget(btn_pause);
    buttons->addWidget(btn_copy);
    buttons->addWidget(btn_save);
    layout->addLayout(buttons);
    // Comes after setFont, since the size is measured from the editor's own font.
    resize(initial_size(*text_traffic, parent));

    // Created stopped: showEvent and the end of a pause start it.
    refresh_ = new QTimer(this);
    refresh_->setInterval(REFRESH_INTERVAL_MS);
    connect(refresh_, &QTimer::timeout, this, &LineTrafficWindow::take_new_exchanges);
    connect(btn_pause, &QPushButton::toggled, this, &LineTrafficWindow::set_paused);
    connect(btn_copy, &QPushButton::clicked, this, &LineTrafficWindow::copy_lines);
    connect(btn_save, &QPushButton::clicked, this, &LineTrafficWindow::choose_file_and_save);
}

void LineTrafficWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Read at once, so that the window does not open with old lines for the first interval. When
    // it is reopened during a pause this call returns without reading, and the timer stays off
    // too.
    take_new_exchanges();
    if (!btn_pause->isChecked())
        refresh_->start();
}

void LineTrafficWindow::hideEvent(QHideEvent* event)
{
    // Nothing is read from the ring while nobody looks.
    refresh_->stop();
    QDialog::hideEvent(event);
}

void LineTrafficWindow::take_new_exchanges()
{
    // Guards every caller, showEvent included, so the text and the pause notice stay as they are
    // until the user goes on.
    if (btn_pause->isChecked())
        return;
    const std::vector<LineExchange> exchanges = traffic_->exchanges_after(shown_up_to_);
    if (!exchanges.empty()) {
        QStringList lines;
        lines.reserve(int(exchanges.size()) * 2);
        for (const LineExchange& exchange : exchanges)
            lines << exchange_lines(exchange);
        // The last element is taken for the newest, so the exchanges must come in ascending order
        // of number; otherwise some would be appended twice or passed over.
        shown_up_to_ = exchanges.back().number;
        // One append for the whole batch. appendPlainText starts a new paragraph itself, so the
        // joined text carries no line break at its end. Lines beyond the maximum block count drop
        // off the top.
        text_traffic->appendPlainText(lines.join(QLatin1Char('\n')));
    }
    // Refreshed even when nothing new came, which also replaces the pause notice. The total is the
    // number of the last exchange shown, 0 before the first, so it goes on growing after old lines
    // have left the text.
    label_state->setText(QStringLiteral("Обменов на линии: %1 (хранятся последние %2)")
                             .arg(shown_up_to_)
                             .arg(traffic_->capacity()));
}

// Runs on the button's toggled signal, when isChecked() already has the new value; so on going on,
// take_new_exchanges gets past its own pause check.
void LineTrafficWindow::set_paused(bool paused)
{
    btn_pause->setText(paused ? GO_ON_TEXT : PAUSE_TEXT);
    if (paused) {
        refresh_->stop();
        label_state->setText(QStringLiteral("Пауза: новые обмены сохраняются и появятся после «Продолжить»"));
        return;
    }
    take_new_exchanges();
    // A pause can also end by code while the window is hidden; the timer then waits for showEvent.
    if (isVisible())
        refresh_->start();
}

void LineTrafficWindow::copy_lines()
{
    // The selection when there is one, else every line shown.
    QString selected = text_traffic->textCursor().selectedText();
    // selectedText() separates lines with U+2029 instead of a line feed, which other programs may
    // not take for a line break; toPlainText() already gives line feeds.
    QApplication::clipboard()->setText(selected.isEmpty() ? text_traffic->toPlainText()
                                                          : selected.replace(QChar::ParagraphSeparator, '\n'));
}

void LineTrafficWindow::choose_file_and_save()
{
    // A bare name would land in the working directory: the program's own
    // folder, hidden under AppData once installed.
    const QString start = QDir(documents_folder()).filePath(traffic_file_name(QDateTime::currentDateTime()));
    // An empty path means that no file was chosen: nothing is written and no message appears.
    const QString path = chooser_.get_save_file_name(this, SAVE_CAPTION, start, SAVE_FILTER);
    if (!path.isEmpty())
        save_to(path);
}

bool LineTrafficWindow::save_to(const QString& path)
{
    // QSaveFile writes to a temporary file and puts it in place of `path` only in commit(), so a
    // failed write leaves an earlier file of that name intact.
    QSaveFile file(path);
    // Doubles as the result: empty after success, else the error text of the step that failed. A
    // failed write skips commit().
    QString failure;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        failure = file.errorString();
    else if (file.write((text_traffic->toPlainText() + QLatin1Char('\n')).toUtf8()) < 0 || !file.commit())
        failure = file.errorString();
    if (failure.isEmpty()) {
        log_info(QStringLiteral("Обмен с устройствами сохранён в файл %1").arg(path));
        return true;
    }
    // The box names only the path; the cause goes to the log.
    const QString text = QStringLiteral("Ошибка при создании файла по адресу %1").arg(path);
    log_error(text + QStringLiteral(". Код ошибки:\n ") + failure);
    QMessageBox::information(this, QStringLiteral("Ошибка"), text);
    return false;
}
