/*
 * Keeps events in compact form and serves them to Qt's views. New records are appended to
 * records_, and order_ lists their indexes in row order, so sorting and inserting rearrange only
 * indexes. The code, description and colour that events share sit in looks_, which a record names
 * by index; its other columns sit in value slots. An event goes in through make_record and comes
 * back cell by cell through data() or whole through shown_event().
 */
#include "ui/table/event_table_model.h"

#include "core/colour_names.h"
#include "core/naive_seconds.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <numeric>

namespace {

// The enum names the columns of EVENT_COLUMNS in its order.
static_assert(EventTableModel::COLUMN_COUNT == EVENT_COLUMN_COUNT,
              "a column of EVENT_COLUMNS without its name in EventTableModel::Column, or the reverse");
// The enum's numbers index EVENT_COLUMNS below, so a column moved in one of the two only must stop
// the build.
static_assert(column_of(&DecodedEvent::number) == EventTableModel::NUMBER &&
                  EVENT_COLUMNS[EventTableModel::DATE_TIME].kind == ColumnKind::DateTime &&
                  column_of(&DecodedEvent::mzo) == EventTableModel::MZO &&
                  column_of(&DecodedEvent::pvn) == EventTableModel::PVN &&
                  column_of(&DecodedEvent::au) == EventTableModel::AU &&
                  column_of(&DecodedEvent::channel) == EventTableModel::CHANNEL &&
                  column_of(&DecodedEvent::event_code) == EventTableModel::EVENT_CODE &&
                  column_of(&DecodedEvent::addit_param) == EventTableModel::ADDIT_PARAM &&
                  EVENT_COLUMNS[EventTableModel::DESCRIPTION].kind == ColumnKind::Description,
              "EventTableModel::Column out of the order of EVENT_COLUMNS");

// The place in Record::values of each column's value; -1 for the code and
// the description.
constexpr std::array<int, EventTableModel::COLUMN_COUNT> value_slots()
{
    std::array<int, EventTableModel::COLUMN_COUNT> places{};
    int next = 0;
    for (int column = 0; column < EventTableModel::COLUMN_COUNT; ++column) {
        // Slots are handed out without gaps: a column that follows just one of these two gets its
        // own index less one.
        const bool in_look = column == EventTableModel::EVENT_CODE || column == EventTableModel::DESCRIPTION;
        places[size_t(column)] = in_look ? -1 : next++;
    }
    return places;
}
constexpr std::array<int, EventTableModel::COLUMN_COUNT> VALUE_SLOT = value_slots();

// Compares instead of subtracting, because the difference of two distant qint64 values could
// overflow.
template <class T>
int three_way(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// Only for columns with a slot: the -1 of the code and the description would become a huge index
// here. Callers sort those two out first.
qint64 EventTableModel::Record::value(int column) const
{
    return values[size_t(VALUE_SLOT[size_t(column)])];
}

qint64& EventTableModel::Record::value(int column)
{
    return values[size_t(VALUE_SLOT[size_t(column)])];
}

EventTableModel::EventTableModel(std::shared_ptr<const CodesDictionary> codes, QObject* parent)
    : QAbstractTableModel(parent), codes_(std::move(codes))
{
}

// The table is flat: a valid parent is a cell, and cells have no child rows.
int EventTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(order_.size());
}

int EventTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant EventTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= COLUMN_COUNT)
        return {};
    const Record& record = record_at(index.row());
    if (role == Qt::BackgroundRole)
        return looks_[record.look].background;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int column = index.column();
    // Must come before the switch, whose WholeNumber case reads a value slot, which the code does
    // not have.
    if (column == EVENT_CODE)
        return QVariant(looks_[record.look].event_code);
    switch (EVENT_COLUMNS[column].kind) {
    case ColumnKind::WholeNumber: return QVariant(record.value(column));
    case ColumnKind::DateTime: {
        const qint64 seconds = record.value(column);
        return seconds == NO_DATE_TIME ? QString() : naive_seconds_text(seconds);
    }
    case ColumnKind::Description: break;
    }
    return looks_[record.look].description;
}

Event EventTableModel::shown_event(int row) const
{
    const Record& record = record_at(row);
    const CodeLook& look = looks_[record.look];
    Event event;
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        if (VALUE_SLOT[size_t(column)] < 0)
            continue;
        const EventColumn& source = EVENT_COLUMNS[column];
        if (source.kind == ColumnKind::DateTime) {
            const qint64 seconds = record.value(column);
            // Without a date, date_time stays as a new Event has it.
            if (seconds != NO_DATE_TIME)
                event.date_time = naive_date_time(seconds);
        } else {
            event.*source.number = record.value(column);
        }
    }
    event.event_code = look.event_code;
    event.description = look.description;
    return event;
}

QString EventTableModel::shown_colour(int row) const
{
    return looks_[record_at(row).look].colour;
}

QVariant EventTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < COLUMN_COUNT)
        return QString::fromUtf8(EVENT_COLUMNS[section].title);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString EventTableModel::colour_for(qint64 event_code) const
{
    return codes_ ? row_colour_name(*codes_, event_code) : QString();
}

// Finds or makes the look of this code and description. Events of code 7 with the texts "A", "B"
// and "A" yield two looks, the third event reusing the first. A look's index must stay valid as
// long as a record holds it, so new ones go to the end.
quint32 EventTableModel::look_for(qint64 event_code, const QString& description)
{
    std::vector<quint32>& same_code = looks_by_code_[event_code];
    for (quint32 look : same_code) {
        if (looks_[look].description == description)
            return look;
    }
    // The colour depends on the code alone and is settled once per look, so data() needs no
    // dictionary search for each cell.
    const QString colour = colour_for(event_code);
    looks_.push_back({event_code, description, colour, colour.isEmpty() ? QVariant() : QVariant(QBrush(QColor(colour)))});
    same_code.push_back(quint32(looks_.size() - 1));
    return same_code.back();
}

EventTableModel::Record EventTableModel::make_record(const Event& event)
{
    Record record;
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        if (VALUE_SLOT[size_t(column)] < 0)
            continue;
        const EventColumn& source = EVENT_COLUMNS[column];
        if (source.kind == ColumnKind::DateTime)
            record.value(column) = event.date_time.isValid() ? naive_seconds(event.date_time) : NO_DATE_TIME;
        else
            record.value(column) = event.*source.number;
    }
    record.look = look_for(event.event_code, event.description);
    return record;
}

void EventTableModel::insert_event(int row, const Event& event)
{
    // A row out of range goes to the nearer end: with 5 rows, -1 becomes 0 and 99 becomes 5, an
    // append.
    insert_record(std::clamp(row, 0, rowCount()), make_record(event));
}

// `row` must lie within 0 to rowCount(). The record itself goes to the end of records_: inserting
// at row 1 turns an order_ of {0, 1, 2} into {0, 3, 1, 2}. order_ may grow only between the begin
// and end calls, since its size is the row count.
void EventTableModel::insert_record(int row, const Record& record)
{
    records_.push_back(record);
    beginInsertRows(QModelIndex(), row, row);
    order_.insert(order_.begin() + row, quint32(records_.size() - 1));
    endInsertRows();
}

void EventTableModel::clear()
{
    beginResetModel();
    // Both go together, as order_ indexes records_. looks_ stays, so events added later find their
    // looks again.
    order_ = {};
    records_ = {};
    endResetModel();
}

int EventTableModel::compare(const Record& a, const Record& b, int column,
                             const std::vector<int>* description_ranks) const
{
    if (column == EVENT_CODE)
        return three_way(looks_[a.look].event_code, looks_[b.look].event_code);
    if (column != DESCRIPTION)
        return three_way(a.value(column), b.value(column));  // the date's seconds sort as its text
    if (a.look == b.look)
        return 0;
    // Ranks are indexed by look and give the same order as the texts compared below.
    if (description_ranks)
        return three_way((*description_ranks)[a.look], (*description_ranks)[b.look]);
    return looks_[a.look].description.compare(looks_[b.look].description);
}

// Gives each look the place of its description in sorted order, equal texts sharing the first such
// place. Looks with the texts "B", "A", "B" get the ranks 1, 0, 1, so different codes with the
// same text compare as equal.
std::vector<int> EventTableModel::description_ranks() const
{
    std::vector<quint32> by_description(looks_.size());
    std::iota(by_description.begin(), by_description.end(), 0u);
    std::sort(by_description.begin(), by_description.end(), [this](quint32 a, quint32 b) {
        return looks_[a].description < looks_[b].description;
    });
    std::vector<int> ranks(looks_.size());
    for (size_t place = 0, rank = 0; place < by_description.size(); ++place) {
        if (place > 0 && looks_[by_description[place]].description !=
                             looks_[by_description[place - 1]].description)
            rank = place;
        ranks[by_description[place]] = int(rank);
    }
    return ranks;
}

void EventTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= COLUMN_COUNT)
        return;
    // Sent before the held indexes are read, because views may answer it by storing their
    // selection as persistent indexes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    const std::vector<int> ranks = column == DESCRIPTION ? description_ranks() : std::vector<int>();
    const std::vector<int>* ranks_used = column == DESCRIPTION ? &ranks : nullptr;
    std::vector<quint32> sorted(order_.begin(), order_.end());
    if (order == Qt::AscendingOrder) {
        std::stable_sort(sorted.begin(), sorted.end(), [&](quint32 a, quint32 b) {
            return compare(records_[a], records_[b], column, ranks_used) < 0;
        });
    } else {
        // Testing for > 0, rather than reversing an ascending result, keeps equal rows in their
        // present order here too.
        std::stable_sort(sorted.begin(), sorted.end(), [&](quint32 a, quint32 b) {
            return compare(records_[a], records_[b], column, ranks_used) > 0;
        });
    }

    // Indexes that views hold on to (the current cell, the selection) follow their rows.
    const QModelIndexList held = persistentIndexList();
    if (!held.isEmpty()) {
        // order_ must keep the old rows until the indexes have moved. With order_ {0, 1, 2} and
        // sorted {2, 0, 1} this becomes {1, 2, 0}, so an index held in row 2 moves to row 0.
        std::vector<int> new_row_of_record(records_.size());
        for (size_t row = 0; row < sorted.size(); ++row)
            new_row_of_record[sorted[row]] = int(row);
        QModelIndexList moved;
        moved.reserve(held.size());
        for (const QModelIndex& index : held)
            moved.append(this->index(new_row_of_record[order_[size_t(index.row())]], index.column()));
        changePersistentIndexList(held, moved);
    }
    order_.assign(sorted.begin(), sorted.end());
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The rows must already be sorted by this column and order, since the place is found by binary
// search. A new 5 goes to row 1 both in 3, 5, 5, 8 ascending and in 8, 5, 5, 3 descending. A
// column out of range appends the event.
void EventTableModel::insert_event_sorted(const Event& event, int column, Qt::SortOrder order)
{
    if (column < 0 || column >= COLUMN_COUNT) {
        insert_event(rowCount(), event);
        return;
    }
    const Record record = make_record(event);
    // Before the first row that does not sort before the new one: ahead of its equals.
    const auto place = std::lower_bound(order_.begin(), order_.end(), record, [&](quint32 row_record, const Record& value) {
        // Descriptions are compared as texts here: ranking would sort all looks for the sake of a
        // few comparisons.
        const int sign = compare(records_[row_record], value, column);
        return order == Qt::AscendingOrder ? sign < 0 : sign > 0;
    });
    insert_record(int(place - order_.begin()), record);
}

SummaryRow EventTableModel::summary_row(int row) const
{
    const Record& record = record_at(row);
    SummaryRow values;
    values.mzo = record.value(MZO);
    // seconds is set only for a row that has a date, so the marker value never passes for a time.
    if (record.value(DATE_TIME) != NO_DATE_TIME)
        values.seconds = record.value(DATE_TIME);
    values.look = record.look;
    return values;
}

// Takes the look number that summary_row() gives, not a row.
SummaryLook EventTableModel::summary_look(quint32 look) const
{
    const CodeLook& code_look = looks_[look];
    return {code_look.event_code, code_look.description, code_look.colour};
}
