/*
 * Lists the reading archive in a table and lets the user open, delete or look up its entries.
 * refill() reads the entries and writes them to the table in the same order, so a row number is
 * also an index into the list; selected() relies on this, and the table must stay unsorted.
 * Selection changes drive the buttons through update_buttons(). Opening hands the entry to the
 * listener by signal, while deleting works on the archive directly and then refills.
 */
#include "ui/dialogs/archive_dialog.h"

#include "ui/dialogs/dialog_size.h"
#include "ui/dialogs/window_logo.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <iterator>

namespace {

// Fits a screen of 1366×768 with room to spare.
const QSize STATED_SIZE(860, 440);

// The titles set the column count, and refill() indexes its cells by that count: a new title needs
// a cell at the same place in the list there.
const char* const COLUMN_TITLES[] = {"Дата и время", "Источник", "Порт", "Адреса", "Событий", "Статусы"};
constexpr int COLUMN_COUNT = int(std::size(COLUMN_TITLES));

}  // namespace

// Counts the units per status. QMap sorts its keys, so a separate list keeps the order of first
// appearance: "Успешно", "Нет связи", "Успешно" gives "Успешно: 2, Нет связи: 1". An entry without
// units gives a dash.
QString archive_statuses_text(const ArchiveEntry& entry)
{
    QStringList order;
    QMap<QString, int> counts;
    for (const ArchiveUnit& unit : entry.units) {
        if (!counts.contains(unit.status))
            order << unit.status;
        ++counts[unit.status];
    }
    QStringList parts;
    for (const QString& status : order)
        parts << QStringLiteral("%1: %2").arg(status).arg(counts.value(status));
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(", "));
}

ArchiveDialog::ArchiveDialog(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Архив чтений"));
    set_window_logo(*this);

    table = new QTableWidget(0, COLUMN_COUNT);
    table->setObjectName(QStringLiteral("table"));
    QStringList titles;
    for (const char* title : COLUMN_TITLES)
        titles << QString::fromUtf8(title);
    table->setHorizontalHeaderLabels(titles);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    connect(table, &QTableWidget::itemSelectionChanged, this, &ArchiveDialog::update_buttons);
    // Goes through the button, so a double click does nothing while the button is disabled. The
    // button is created further down; the lambda reads the member only when it runs.
    connect(table, &QTableWidget::cellDoubleClicked, this, [this] { btn_open->click(); });

    btn_open = new QPushButton(QStringLiteral("Открыть"));
    btn_open->setObjectName(QStringLiteral("btn_open"));
    btn_delete = new QPushButton(QStringLiteral("Удалить"));
    btn_delete->setObjectName(QStringLiteral("btn_delete"));
    btn_open_folder = new QPushButton(QStringLiteral("Открыть папку"));
    btn_open_folder->setObjectName(QStringLiteral("btn_open_folder"));
    btn_close = new QPushButton(QStringLiteral("Закрыть"));
    btn_close->setObjectName(QStringLiteral("btn_close"));

    connect(btn_open, &QPushButton::clicked, this, [this] {
        if (const ArchiveEntry* entry = selected()) {
            // Copied because selected() points into the entries list, and a refill() during
            // accept() or in a slot of the signal would leave that pointer dangling.
            const ArchiveEntry chosen = *entry;
            accept();
            emit open_requested(chosen);
        }
    });
    connect(btn_delete, &QPushButton::clicked, this, &ArchiveDialog::remove_selected);
    connect(btn_open_folder, &QPushButton::clicked, this, [] {
        // The folder may not exist yet, and the file manager needs one to open.
        QDir().mkpath(ReadingArchive::folder());
        QDesktopServices::openUrl(QUrl::fromLocalFile(ReadingArchive::folder()));
    });
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);

    auto buttons = new QHBoxLayout;
    buttons->addWidget(btn_open);
    buttons->addWidget(btn_delete);
    buttons->addStretch(1);
    buttons->addWidget(btn_open_folder);
    buttons->addWidget(btn_close);
    auto layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addLayout(buttons);

    // Filled before the size is fixed, as refill() sets the table's minimum width, from which the
    // layout's size hint follows. Both need the widgets and the layout above.
    refill();
    keep_stated_size_or_content(*this, STATED_SIZE);
}

void ArchiveDialog::refill()
{
    entries = ReadingArchive::entries();
    // Drops surplus rows when the list has become shorter; setItem below replaces the items of the
    // rows that remain.
    table->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const ArchiveEntry& entry = entries[row];
        const QStringList cells = {
            entry.started.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
            entry.source,
            entry.port.isEmpty() ? QStringLiteral("—") : entry.port,
            entry.adresses.isEmpty() ? QStringLiteral("—") : archive_adresses_text(entry.adresses),
            QString::number(entry.events),
            archive_statuses_text(entry),
        };
        for (int column = 0; column < COLUMN_COUNT; ++column)
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    // Must come before the sum below, which adds up the resulting column widths.
    table->resizeColumnsToContents();
    // The dialog grows with the widest entry (40 units of three statuses)
    // rather than cut it; the scroll bar keeps its room beside the columns.
    int columns_width = 0;
    for (int column = 0; column < COLUMN_COUNT; ++column)
        columns_width += table->columnWidth(column);
    table->setMinimumWidth(columns_width + 2 * table->frameWidth() +
                           table->verticalScrollBar()->sizeHint().width());
    if (!entries.isEmpty())
        table->selectRow(0);
    // Called directly as well, since an empty table selects no row and may send no selection
    // change; the buttons must then be disabled.
    update_buttons();
}

// The pointer is good only until the next refill(), which replaces the list. The row is checked
// against the list because the table can briefly hold more rows than there are entries while it is
// being refilled.
const ArchiveEntry* ArchiveDialog::selected() const
{
    const QList<QTableWidgetSelectionRange> ranges = table->selectedRanges();
    if (ranges.isEmpty())
        return nullptr;
    const int row = ranges.first().topRow();
    return row >= 0 && row < entries.size() ? &entries[row] : nullptr;
}

void ArchiveDialog::update_buttons()
{
    const bool chosen = selected() != nullptr;
    btn_open->setEnabled(chosen);
    btn_delete->setEnabled(chosen);
}

void ArchiveDialog::remove_selected()
{
    const ArchiveEntry* entry = selected();
    if (!entry)
        return;
    // Kept as a string of its own for both messages, the question and the warning.
    const QString name = QFileInfo(entry->events_file).fileName();
    if (QMessageBox::question(this, QStringLiteral("Удаление"),
                              QStringLiteral("Удалить запись архива %1? Её события будут потеряны.").arg(name)) !=
        QMessageBox::Yes)
        return;
    if (!ReadingArchive::remove(*entry))
        QMessageBox::warning(this, QStringLiteral("Ошибка"),
                             QStringLiteral("Не удаётся удалить файлы записи архива %1").arg(name));
    // Runs after a failed removal too, so the table shows what is really left in the folder. The
    // entry pointer is invalid from here on.
    refill();
}
