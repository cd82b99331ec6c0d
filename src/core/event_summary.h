#pragma once
// The summary of the events a table shows: per МЗО-И number its count, the
// count per row colour, the first and last moment, its most frequent codes
// and a timeline of counts per colour over the span of all the events.
// Computed from the rows themselves (so it follows a filter), with no
// widget and no painting: two passes over compact rows.
#include <QString>

#include <optional>
#include <vector>

// One row as the summary reads it.
struct SummaryRow {
    qint64 mzo = 0;
    std::optional<qint64> seconds;  // naive seconds (core/naive_seconds.h); none for a row without a date
    quint32 look = 0;               // what the row looks like: SummaryRows::summary_look(look)
};

// An event code with its description and its row colour, shared by rows.
struct SummaryLook {
    qint64 event_code = 0;
    QString description;
    QString colour;  // the colour's name, lower case, as the message file gives it; empty: none
};

// The rows to summarise, in the order they are shown.
class SummaryRows {
public:
    virtual ~SummaryRows() = default;
    virtual int summary_row_count() const = 0;
    virtual SummaryRow summary_row(int row) const = 0;
    // Looks are numbered from 0; every row's look is below the count.
    virtual quint32 summary_look_count() const = 0;
    virtual SummaryLook summary_look(quint32 look) const = 0;
};

struct CodeCount {
    qint64 event_code = 0;
    QString description;
    qint64 count = 0;
};

struct UnitSummary {
    qint64 mzo = 0;
    qint64 event_count = 0;
    std::vector<qint64> colour_counts;  // by EventSummary::colours
    std::optional<qint64> first;        // naive seconds of its earliest and latest dated event
    std::optional<qint64> last;
    std::vector<CodeCount> frequent_codes;  // most frequent first; equal counts by code
    // Counts by (bin, colour): timeline[bin * colours.size() + colour].
    std::vector<quint32> timeline;
};

struct EventSummary {
    std::vector<QString> colours;  // the row colours met, by their lowest event code
    std::vector<UnitSummary> units;  // by МЗО-И number
    // The span of every dated event; the timeline's bins divide it evenly.
    std::optional<qint64> first;
    std::optional<qint64> last;
    int bins = 0;

    qint64 event_count() const;
    // The bin of a moment within the span.
    int bin_of(qint64 seconds) const;
    // The moments a bin covers: from its first second to its last, inclusive.
    qint64 bin_first(int bin) const;
    qint64 bin_last(int bin) const;
    quint32 timeline_count(const UnitSummary& unit, int bin, int colour) const
    {
        return unit.timeline[size_t(bin) * colours.size() + size_t(colour)];
    }
};

inline constexpr int DEFAULT_TIMELINE_BINS = 400;
inline constexpr int DEFAULT_FREQUENT_CODES = 5;

EventSummary summarize(const SummaryRows& rows, int bins = DEFAULT_TIMELINE_BINS,
                       int frequent_codes = DEFAULT_FREQUENT_CODES);

// The rows (in shown order) of unit `mzo` whose moment lies in first..last,
// at most `limit` of them; for a hover that names the events under it.
std::vector<int> rows_between(const SummaryRows& rows, qint64 mzo, qint64 first, qint64 last, int limit);
