#pragma once
// The event table's model: one compact record per row, and per event code
// and description one shared entry that holds the description text and the
// row colour's brush. It behaves as the cells of a table widget would: integer
// cells give the integer itself in the display and edit roles, the date its
// "%Y.%m.%d %H:%M:%S" text, all nine cells the code's colour as background,
// and `sort` reorders the rows themselves (stably), so that they stay in that
// order when sorting is switched off.
#include "core/event_columns.h"
#include "core/event_summary.h"
#include "core/events_codes.h"
#include "core/models.h"
#include "core/shown_events.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QVariant>

#include <array>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

// The rows it shows are also what the summary reads (SummaryRows) and what
// the report prints (ShownEvents), in their shown order.
class EventTableModel : public QAbstractTableModel, public SummaryRows, public ShownEvents {
    Q_OBJECT
public:
    // The columns of EVENT_COLUMNS, in its order (checked where the model is
    // defined), headed by their titles.
    enum Column {
        NUMBER,
        DATE_TIME,
        MZO,
        PVN,
        AU,
        CHANNEL,
        EVENT_CODE,
        ADDIT_PARAM,
        DESCRIPTION,
        COLUMN_COUNT
    };

    // `codes` gives the row colours (the table's own copy of the event-code
    // dictionary); null means no colours at all.
    explicit EventTableModel(std::shared_ptr<const CodesDictionary> codes, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Stable, as a table widget's sort; a column outside the columns leaves the rows as they are.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Adds a complete row for `event` before row `row` (0 to rowCount()).
    void insert_event(int row, const Event& event);
    // Adds a complete row for `event` where it belongs among rows sorted by
    // `column` in `order`, ahead of its equals, as a table widget places an
    // item set while sorting is on.
    void insert_event_sorted(const Event& event, int column, Qt::SortOrder order);
    // Removes every row.
    void clear();

    int summary_row_count() const override { return rowCount(); }
    SummaryRow summary_row(int row) const override;
    quint32 summary_look_count() const override { return quint32(looks_.size()); }
    SummaryLook summary_look(quint32 look) const override;

    int shown_event_count() const override { return rowCount(); }
    // The event row `row` shows (its id not kept: 0).
    Event shown_event(int row) const override;
    QString shown_colour(int row) const override;

private:
    // What rows of one event code and description share.
    struct CodeLook {
        qint64 event_code;
        QString description;
        QString colour;       // the colour's name, lower case; empty: none
        QVariant background;  // the colour's brush, or nothing
    };
    // One event, as compact as the table needs it.
    struct Record {
        // The value of every column but the code and the description, which
        // the look holds, in column order: whole numbers, and the date and
        // time as whole seconds from Julian day 0 of the naive date-time
        // (NO_DATE_TIME when none).
        std::array<qint64, COLUMN_COUNT - 2> values;
        quint32 look;  // index into looks_
        qint64 value(int column) const;
        qint64& value(int column);
    };
    static constexpr qint64 NO_DATE_TIME = std::numeric_limits<qint64>::min();

    quint32 look_for(qint64 event_code, const QString& description);
    QString colour_for(qint64 event_code) const;
    Record make_record(const Event& event);
    void insert_record(int row, const Record& record);
    // Negative, zero or positive as `a` sorts before, with or after `b` in
    // ascending order of `column`. `description_ranks`, when given, orders
    // the looks by description (a faster stand-in for comparing the texts).
    int compare(const Record& a, const Record& b, int column,
                const std::vector<int>* description_ranks = nullptr) const;
    std::vector<int> description_ranks() const;
    const Record& record_at(int row) const { return records_[order_[size_t(row)]]; }

    std::shared_ptr<const CodesDictionary> codes_;
    std::vector<CodeLook> looks_;
    QHash<qint64, std::vector<quint32>> looks_by_code_;
    std::deque<Record> records_;  // in the order of arrival; never moved once added
    std::deque<quint32> order_;    // row -> index into records_
};
