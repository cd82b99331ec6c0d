#pragma once
// «Архив чтений»: the archive's entries, newest first (date and time,
// source, port, addresses, events, the units' statuses), and what the user
// does with one: «Открыть» (the window loads it into the table as an
// import), «Удалить» after a confirmation, «Открыть папку».
#include "app/reading_archive.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTableWidget;

class ArchiveDialog : public QDialog {
    Q_OBJECT
public:
    explicit ArchiveDialog(QWidget* parent = nullptr);

    // Reads the entries afresh from the archive's folder.
    void refill();
    const QList<ArchiveEntry>& shown_entries() const { return entries; }
    // The entry of the selected row, or null.
    const ArchiveEntry* selected() const;

    QTableWidget* table = nullptr;
    QPushButton* btn_open = nullptr;
    QPushButton* btn_delete = nullptr;
    QPushButton* btn_open_folder = nullptr;
    QPushButton* btn_close = nullptr;

signals:
    // «Открыть» on an entry: the dialog has closed.
    void open_requested(const ArchiveEntry& entry);

private:
    void remove_selected();
    void update_buttons();

    QList<ArchiveEntry> entries;
};

// The units' statuses of an entry in one cell: each status with its count of
// units ("Успешно: 9, Нет связи: 1"), in the order they first appear.
QString archive_statuses_text(const ArchiveEntry& entry);
