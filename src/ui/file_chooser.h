#pragma once
// The file dialogs of export and import. The program asks Qt's own dialogs;
// a test puts answers of its own in their place.
#include <QString>

#include <functional>

class QWidget;

struct FileChooser {
    // (parent, caption, starting path, file filter) -> the chosen file's
    // path, or empty text when the user cancels.
    using Ask = std::function<QString(QWidget* parent, const QString& caption, const QString& start,
                                      const QString& filter)>;

    Ask get_save_file_name;
    Ask get_open_file_name;
};

// QFileDialog::getSaveFileName and QFileDialog::getOpenFileName.
FileChooser qt_file_dialogs();
