#pragma once
// Answers the dialogs of the window's actions as a user would, and records
// what each one showed, in the order they appeared.
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;
class ReadingProgressDialog;
class SelectMZOAdressDialog;
class SelectPortDialog;
class SuccessReadingSingleMZODialog;

class DialogAnswerer : public QObject {
    Q_OBJECT
public:
    DialogAnswerer();
    ~DialogAnswerer() override;

    // One entry per dialog shown:
    //   "progress: Адрес МЗО-И: 2", "cancelling: Отмена чтения",
    //   "Успешно: Записей:    100 | Время:    00:00:01" (title: both labels),
    //   "results", "box Ошибка: Выберите порт".
    QStringList seen;

    // The results dialog of the last run, as shown.
    QList<QStringList> result_rows;
    // The status cells' tooltips, one per row (empty where there is none).
    QStringList result_tooltips;
    QString result_total;
    QString result_time;

    // Result dialogs are closed with "Ок" unless this is false; then they
    // close by themselves and `result_shown_ms` gets how long each stayed.
    bool close_result_dialogs = true;
    QList<qint64> result_shown_ms;

    // What the user does in these dialogs; each runs once the dialog is up.
    // The address dialog's handler usually types and applies, and the whole
    // reading run then runs inside it.
    std::function<void(SelectPortDialog&)> on_port;
    std::function<void(SelectMZOAdressDialog&)> on_adresses;
    std::function<void(ReadingProgressDialog&)> on_progress;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answer(QWidget* dialog);

    QElapsedTimer result_clock_;
    QWidget* open_result_ = nullptr;
};

// Types `text` into the address dialog as the user would (through its
// validator) and presses "Применить".
void type_adresses_and_apply(SelectMZOAdressDialog& dialog, const QString& text);
