/*
 * Condenses event rows into per-unit counts, time spans, frequent codes and a timeline of coloured
 * bins. The first pass over the rows counts each unit's looks and finds the overall time span.
 * Colours are then put in order and the units built from the tallies. A second pass fills the
 * timelines, which has to wait because a bin's bounds depend on the final span and a cell's place
 * on the final colour order.
 */
#include "core/event_summary.h"

#include <QHash>

#include <algorithm>
#include <map>

namespace {

// A unit's tallies during the first pass.
struct UnitTally {
    qint64 mzo = 0;
    std::vector<qint64> look_counts;
    std::optional<qint64> first;
    std::optional<qint64> last;
};

// The unit index of МЗО-И numbers, with the last one at hand: rows come in
// runs of one unit.
class UnitIndex {
public:
    // Returns an index and not a pointer, since adding a tally may move the vector's elements. An
    // index of -1 means no unit has been seen, which the number alone could not tell from a unit
    // 0.
    int index_of(qint64 mzo, std::vector<UnitTally>& tallies, size_t look_count)
    {
        if (last_index_ >= 0 && mzo == last_mzo_)
            return last_index_;
        auto found = indexes_.constFind(mzo);
        if (found == indexes_.constEnd()) {
            found = indexes_.insert(mzo, int(tallies.size()));
            tallies.push_back({mzo, std::vector<qint64>(look_count), {}, {}});
        }
        last_mzo_ = mzo;
        last_index_ = *found;
        return last_index_;
    }

private:
    QHash<qint64, int> indexes_;
    qint64 last_mzo_ = 0;
    int last_index_ = -1;
};

void widen(std::optional<qint64>& first, std::optional<qint64>& last, qint64 seconds)
{
    if (!first || seconds < *first)
        first = seconds;
    if (!last || seconds > *last)
        last = seconds;
}

std::vector<CodeCount> most_frequent(const std::vector<qint64>& look_counts,
                                     const std::vector<SummaryLook>& looks, int limit)
{
    // Per code: its count, and the description of its most frequent look.
    struct CodeTally {
        qint64 count = 0;
        // Starts below any count, so the first look met supplies a description; on equal counts
        // the earlier look keeps its place.
        qint64 description_count = -1;
        QString description;
    };
    std::map<qint64, CodeTally> by_code;
    for (size_t look = 0; look < looks.size(); ++look) {
        if (look_counts[look] == 0)
            continue;
        CodeTally& tally = by_code[looks[look].event_code];
        tally.count += look_counts[look];
        if (look_counts[look] > tally.description_count) {
            tally.description_count = look_counts[look];
            tally.description = looks[look].description;
        }
    }
    std::vector<CodeCount> codes;
    codes.reserve(by_code.size());
    for (const auto& [code, tally] : by_code)
        codes.push_back({code, tally.description, tally.count});
    // The map yields codes in ascending order and the stable sort keeps that among equal counts: 5
    // met 3 times, 7 met 9 times and 9 met 3 times come out as 7, 5, 9.
    std::stable_sort(codes.begin(), codes.end(),
                     [](const CodeCount& a, const CodeCount& b) { return a.count > b.count; });
    if (codes.size() > size_t(std::max(0, limit)))
        codes.resize(size_t(std::max(0, limit)));
    return codes;
}

}  // namespace

qint64 EventSummary::event_count() const
{
    qint64 count = 0;
    for (const UnitSummary& unit : units)
        count += unit.event_count;
    return count;
}

// Needs `first` and `last` to be set. With a span of 100 to 109 and 4 bins, second 103 gives 3 * 4
// / 10 = 1. Seconds outside the span fall into the nearest end bin.
int EventSummary::bin_of(qint64 seconds) const
{
    const qint64 length = *last - *first + 1;
    return int(std::clamp<qint64>((seconds - *first) * bins / length, 0, bins - 1));
}

// The division rounds up to the first second that bin_of places in this bin: for the span 100 to
// 109 and 4 bins, bin 1 starts at 100 + 13 / 4 = 103.
qint64 EventSummary::bin_first(int bin) const
{
    const qint64 length = *last - *first + 1;
    return *first + (qint64(bin) * length + bins - 1) / bins;
}

qint64 EventSummary::bin_last(int bin) const
{
    // With more bins than seconds some bins hold no second, and their last then lies before their
    // first.
    return bin_first(bin + 1) - 1;
}

EventSummary summarize(const SummaryRows& rows, int bins, int frequent_codes)
{
    EventSummary summary;
    // At least one bin, as the bin arithmetic divides by this number.
    summary.bins = std::max(1, bins);
    const int row_count = rows.summary_row_count();
    const size_t look_count = rows.summary_look_count();

    std::vector<UnitTally> tallies;
    UnitIndex unit_index;
    for (int row = 0; row < row_count; ++row) {
        const SummaryRow values = rows.summary_row(row);
        UnitTally& tally = tallies[size_t(unit_index.index_of(values.mzo, tallies, look_count))];
        ++tally.look_counts[values.look];
        // A row without a time still counts towards its unit's events and codes, but not towards
        // any span or timeline.
        if (values.seconds) {
            widen(tally.first, tally.last, *values.seconds);
            widen(summary.first, summary.last, *values.seconds);
        }
    }

    // The looks, and the colours met in the order of their lowest code.
    std::vector<SummaryLook> looks(look_count);
    std::vector<bool> look_used(look_count);
    for (const UnitTally& tally : tallies)
        for (size_t look = 0; look < look_count; ++look)
            look_used[look] = look_used[look] || tally.look_counts[look] > 0;
    std::map<QString, qint64> lowest_code_of_colour;
    for (quint32 look = 0; look < look_count; ++look) {
        // A look that no row uses must not bring its colour into the summary.
        if (!look_used[look])
            continue;
        looks[look] = rows.summary_look(look);
        auto [place, added] = lowest_code_of_colour.emplace(looks[look].colour, looks[look].event_code);
        if (!added)
            place->second = std::min(place->second, looks[look].event_code);
    }
    std::vector<std::pair<qint64, QString>> colour_order;
    for (const auto& [colour, code] : lowest_code_of_colour)
        colour_order.emplace_back(code, colour);
    // Pairs compare by code and then by colour name, so colours sharing a lowest code still have a
    // fixed order.
    std::sort(colour_order.begin(), colour_order.end());
    for (const auto& entry : colour_order)
        summary.colours.push_back(entry.second);
    // Unused looks keep colour 0, which does no harm to the sums below because their counts are 0.
    std::vector<int> colour_of_look(look_count, 0);
    for (size_t look = 0; look < look_count; ++look) {
        if (look_used[look])
            colour_of_look[look] = int(std::find(summary.colours.begin(), summary.colours.end(), looks[look].colour) -
                                       summary.colours.begin());
    }

    // Sorting makes the indexes held by `unit_index` stale, so the second pass looks units up by
    // number instead.
    std::sort(tallies.begin(), tallies.end(), [](const UnitTally& a, const UnitTally& b) { return a.mzo < b.mzo; });
    const size_t colour_count = summary.colours.size();
    for (const UnitTally& tally : tallies) {
        UnitSummary unit;
        unit.mzo = tally.mzo;
        unit.colour_counts.assign(colour_count, 0);
        for (size_t look = 0; look < look_count; ++look) {
            unit.event_count += tally.look_counts[look];
            unit.colour_counts[size_t(colour_of_look[look])] += tally.look_counts[look];
        }
        unit.first = tally.first;
        unit.last = tally.last;
        unit.frequent_codes = most_frequent(tally.look_counts, looks, frequent_codes);
        // One flat array, a group of colours per bin: with 3 colours, colour 2 of bin 4 is at 4 *
        // 3 + 2 = 14.
        unit.timeline.assign(size_t(summary.bins) * colour_count, 0);
        summary.units.push_back(std::move(unit));
    }

    if (summary.first) {
        // The pointers stay valid only because `units` is complete by now and no longer grows.
        QHash<qint64, UnitSummary*> unit_of;
        for (UnitSummary& unit : summary.units)
            unit_of.insert(unit.mzo, &unit);
        UnitSummary* unit = nullptr;
        for (int row = 0; row < row_count; ++row) {
            const SummaryRow values = rows.summary_row(row);
            if (!values.seconds)
                continue;
            if (!unit || unit->mzo != values.mzo)
                unit = unit_of.value(values.mzo);
            ++unit->timeline[size_t(summary.bin_of(*values.seconds)) * colour_count +
                             size_t(colour_of_look[values.look])];
        }
    }
    return summary;
}

// Both ends are included, so bin_first and bin_last of a bin can be passed unchanged. Rows without
// a time never match, and a limit of zero or less gives an empty list.
std::vector<int> rows_between(const SummaryRows& rows, qint64 mzo, qint64 first, qint64 last, int limit)
{
    std::vector<int> found;
    const int row_count = rows.summary_row_count();
    for (int row = 0; row < row_count && int(found.size()) < limit; ++row) {
        const SummaryRow values = rows.summary_row(row);
        if (values.mzo == mzo && values.seconds && *values.seconds >= first && *values.seconds <= last)
            found.push_back(row);
    }
    return found;
}
