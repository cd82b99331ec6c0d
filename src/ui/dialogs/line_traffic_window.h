#pragma once
// "Обмен с устройствами": the line's traffic, live. Two lines per exchange
// (the request, then the reply as the line delivered it, its outcome and
// reply time), taken from the ring that every device worker records into.
// The window reads the ring on a short timer only while it is shown and not
// paused; it holds nothing the ring does not, so it can be closed and opened
// again at any time and shows the latest exchanges at once.
#include "ui/file_chooser.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class LineTraffic;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class LineTrafficWindow : public QDialog {
    Q_OBJECT
public:
    // How often the shown window takes what is new from the ring.
    static constexpr int REFRESH_INTERVAL_MS = 200;

    LineTrafficWindow(std::shared_ptr<const LineTraffic> traffic, FileChooser chooser, QWidget* parent = nullptr);

    QPlainTextEdit* text_traffic = nullptr;
    QPushButton* btn_pause = nullptr;
    QPushButton* btn_copy = nullptr;
    QPushButton* btn_save = nullptr;
    QLabel* label_state = nullptr;

    // Appends the exchanges recorded since the last call (the timer's receiver).
    void take_new_exchanges();
    // The shown lines into `path`, UTF-8; false (after a box naming the
    // cause) when the file cannot be written.
    bool save_to(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void set_paused(bool paused);
    void copy_lines();
    void choose_file_and_save();

    const std::shared_ptr<const LineTraffic> traffic_;
    FileChooser chooser_;
    QTimer* refresh_ = nullptr;
    std::uint64_t shown_up_to_ = 0;
};
