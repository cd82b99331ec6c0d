/*
 * Watches the events of the whole application through a filter on the application object. A
 * window's Show event schedules an answer, which picks the action by the dialog's type: record its
 * texts, press its button or hand it to the test's callback. A result dialog left open is timed
 * until its Hide event.
 */
#include "dialog_answerer.h"

#include "ui/dialogs/canceling_mzo_reading_dialog.h"
#include "ui/dialogs/reading_progress_dialog.h"
#include "ui/dialogs/select_mzo_adress_dialog.h"
#include "ui/dialogs/select_port_dialog.h"
#include "ui/dialogs/success_reading_multiple_dialog.h"
#include "ui/dialogs/success_reading_single_mzo_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

DialogAnswerer::DialogAnswerer()
{
    qApp->installEventFilter(this);
}

DialogAnswerer::~DialogAnswerer()
{
    qApp->removeEventFilter(this);
}

bool DialogAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees events for every kind of object, so this check has to come before the
    // static_cast.
    if (!watched->isWidgetType())
        return false;
    auto widget = static_cast<QWidget*>(watched);
    // Child widgets get Show and Hide events too; only top-level windows count as dialogs.
    if (!widget->isWindow())
        return false;
    if (event->type() == QEvent::Show) {
        // Answered from the dialog's own loop, once the code that showed it
        // has written its texts.
        QPointer<QWidget> shown(widget);
        // The guarded pointer turns null if the dialog is destroyed before the timer fires, and
        // one already hidden again is left unanswered.
        QTimer::singleShot(0, this, [this, shown] {
            if (shown && shown->isVisible())
                answer(shown);
        });
    } else if (event->type() == QEvent::Hide && widget == open_result_) {
        // Clearing the pointer afterwards makes sure that one showing yields one duration, even if
        // another Hide event follows.
        result_shown_ms << result_clock_.elapsed();
        open_result_ = nullptr;
    }
    return false;
}

void DialogAnswerer::answer(QWidget* dialog)
{
    // A window of none of these types is left alone. The port and address dialogs go to their
    // callbacks without an entry in `seen`.
    if (auto progress = qobject_cast<ReadingProgressDialog*>(dialog)) {
        seen << QStringLiteral("progress: ") + progress->label_mzo_adress->text();
        if (on_progress)
            on_progress(*progress);
    } else if (qobject_cast<CancelingMZOReadingDialog*>(dialog)) {
        seen << QStringLiteral("cancelling: ") + dialog->windowTitle();
    } else if (auto result = qobject_cast<SuccessReadingSingleMZODialog*>(dialog)) {
        seen << result->windowTitle() + QStringLiteral(": ") + result->label_number_of_log_entries->text()
                    + QStringLiteral(" | ") + result->label_time_passed->text();
        if (close_result_dialogs) {
            result->btn_ok->click();
        } else {
            // Set before any Hide event can arrive, since that event is matched against this
            // pointer.
            open_result_ = result;
            result_clock_.start();
        }
    } else if (auto results = qobject_cast<SuccessReadingMultipleDialog*>(dialog)) {
        seen << QStringLiteral("results");
        // These lists describe the latest results dialog only, while `seen` keeps growing over all
        // runs.
        result_rows.clear();
        result_tooltips.clear();
        for (int row = 0; row < results->table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < results->table->columnCount(); ++column)
                cells << results->table->item(row, column)->text();
            result_rows << cells;
            // The status is the last column: with 4 columns, index 3. Each cell must hold an item,
            // as its text is read directly.
            result_tooltips << results->table->item(row, results->table->columnCount() - 1)->toolTip();
        }
        result_total = results->label_count_of_logs_statistic->text();
        result_time = results->label_final_loading_time->text();
        // Pressed last, after everything has been read from the dialog.
        results->btn_ok->click();
    } else if (auto box = qobject_cast<QMessageBox*>(dialog)) {
        seen << QStringLiteral("box ") + box->windowTitle() + QStringLiteral(": ") + box->text();
        box->close();
    } else if (auto port = qobject_cast<SelectPortDialog*>(dialog)) {
        if (on_port)
            on_port(*port);
    } else if (auto adresses = qobject_cast<SelectMZOAdressDialog*>(dialog)) {
        if (on_adresses)
            on_adresses(*adresses);
    }
}

void type_adresses_and_apply(SelectMZOAdressDialog& dialog, const QString& text)
{
    // Typing inserts at the cursor, so text already in the field would otherwise mix with the new.
    dialog.adresses->clear();
    QTest::keyClicks(dialog.adresses, text);
    // click() emits its signal synchronously, so directly connected handlers have finished when
    // this function returns.
    dialog.btn_apply->click();
}
