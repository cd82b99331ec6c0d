#include "ui/table/event_table_model.h"

#include "core/naive_seconds.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <numeric>

namespace {

// The code whose colour stands in for a code that the dictionary lacks.
constexpr qint64 FALLBACK_COLOUR_CODE = 148;

const QString HEADERS[EventTableModel::COLUMN_COUNT] = {
    QStringLiteral("№"),     QStringLiteral("Дата и время"),  QStringLiteral("МЗО-И"),
    QStringLiteral("ПВН-И"), QStringLiteral("АУ"),            QStringLiteral("Канал"),
    QStringLiteral("Код события"), QStringLiteral("Доп. параметр"), QStringLiteral("Описание"),
};

template <class T>
int three_way(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

EventTableModel::EventTableModel(std::shared_ptr<const CodesDictionary> codes, QObject* parent)
    : QAbstractTableModel(parent), codes_(std::move(codes))
{
}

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
    switch (index.column()) {
    case NUMBER: return QVariant(record.number);
    case DATE_TIME:
        return record.date_time == NO_DATE_TIME ? QString() : naive_seconds_text(record.date_time);
    case MZO: return QVariant(record.mzo);
    case PVN: return QVariant(record.pvn);
    case AU: return QVariant(record.au);
    case CHANNEL: return QVariant(record.channel);
    case EVENT_CODE: return QVariant(looks_[record.look].event_code);
    case ADDIT_PARAM: return QVariant(record.addit_param);
    default: return looks_[record.look].description;
    }
}

QVariant EventTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < COLUMN_COUNT)
        return HEADERS[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString EventTableModel::colour_for(qint64 event_code) const
{
    if (!codes_)
        return {};
    auto entry = codes_->constFind(event_code);
    if (entry == codes_->constEnd())
        entry = codes_->constFind(FALLBACK_COLOUR_CODE);
    if (entry == codes_->constEnd())
        return {};
    return entry->second.toLower();
}

quint32 EventTableModel::look_for(qint64 event_code, const QString& description)
{
    std::vector<quint32>& same_code = looks_by_code_[event_code];
    for (quint32 look : same_code) {
        if (looks_[look].description == description)
            return look;
    }
    const QString colour = colour_for(event_code);
    looks_.push_back({event_code, description, colour, colour.isEmpty() ? QVariant() : QVariant(QBrush(QColor(colour)))});
    same_code.push_back(quint32(looks_.size() - 1));
    return same_code.back();
}

EventTableModel::Record EventTableModel::make_record(const Event& event)
{
    Record record;
    record.number = event.number;
    record.date_time = event.date_time.isValid() ? naive_seconds(event.date_time) : NO_DATE_TIME;
    record.mzo = event.mzo;
    record.pvn = event.pvn;
    record.au = event.au;
    record.channel = event.channel;
    record.addit_param = event.addit_param;
    record.look = look_for(event.event_code, event.description);
    return record;
}

void EventTableModel::insert_event(int row, const Event& event)
{
    insert_record(std::clamp(row, 0, rowCount()), make_record(event));
}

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
    order_ = {};
    records_ = {};
    endResetModel();
}

int EventTableModel::compare(const Record& a, const Record& b, int column,
                             const std::vector<int>* description_ranks) const
{
    switch (column) {
    case NUMBER: return three_way(a.number, b.number);
    case DATE_TIME: return three_way(a.date_time, b.date_time);
    case MZO: return three_way(a.mzo, b.mzo);
    case PVN: return three_way(a.pvn, b.pvn);
    case AU: return three_way(a.au, b.au);
    case CHANNEL: return three_way(a.channel, b.channel);
    case EVENT_CODE: return three_way(looks_[a.look].event_code, looks_[b.look].event_code);
    case ADDIT_PARAM: return three_way(a.addit_param, b.addit_param);
    default:
        if (a.look == b.look)
            return 0;
        if (description_ranks)
            return three_way((*description_ranks)[a.look], (*description_ranks)[b.look]);
        return looks_[a.look].description.compare(looks_[b.look].description);
    }
}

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
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    const std::vector<int> ranks = column == DESCRIPTION ? description_ranks() : std::vector<int>();
    const std::vector<int>* ranks_used = column == DESCRIPTION ? &ranks : nullptr;
    std::vector<quint32> sorted(order_.begin(), order_.end());
    if (order == Qt::AscendingOrder) {
        std::stable_sort(sorted.begin(), sorted.end(), [&](quint32 a, quint32 b) {
            return compare(records_[a], records_[b], column, ranks_used) < 0;
        });
    } else {
        std::stable_sort(sorted.begin(), sorted.end(), [&](quint32 a, quint32 b) {
            return compare(records_[a], records_[b], column, ranks_used) > 0;
        });
    }

    // Indexes that views hold on to (the current cell, the selection) follow their rows.
    const QModelIndexList held = persistentIndexList();
    if (!held.isEmpty()) {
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

void EventTableModel::insert_event_sorted(const Event& event, int column, Qt::SortOrder order)
{
    if (column < 0 || column >= COLUMN_COUNT) {
        insert_event(rowCount(), event);
        return;
    }
    const Record record = make_record(event);
    // Before the first row that does not sort before the new one: ahead of its equals.
    const auto place = std::lower_bound(order_.begin(), order_.end(), record, [&](quint32 row_record, const Record& value) {
        const int sign = compare(records_[row_record], value, column);
        return order == Qt::AscendingOrder ? sign < 0 : sign > 0;
    });
    insert_record(int(place - order_.begin()), record);
}

SummaryRow EventTableModel::summary_row(int row) const
{
    const Record& record = record_at(row);
    SummaryRow values;
    values.mzo = record.mzo;
    if (record.date_time != NO_DATE_TIME)
        values.seconds = record.date_time;
    values.look = record.look;
    return values;
}

SummaryLook EventTableModel::summary_look(quint32 look) const
{
    const CodeLook& code_look = looks_[look];
    return {code_look.event_code, code_look.description, code_look.colour};
}
