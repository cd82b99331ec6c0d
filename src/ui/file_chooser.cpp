#include "ui/file_chooser.h"

#include <QFileDialog>

FileChooser qt_file_dialogs()
{
    FileChooser chooser;
    chooser.get_save_file_name = [](QWidget* parent, const QString& caption, const QString& start,
                                    const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, start, filter);
    };
    chooser.get_open_file_name = [](QWidget* parent, const QString& caption, const QString& start,
                                    const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, start, filter);
    };
    return chooser;
}
