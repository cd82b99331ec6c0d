#include "site_log.h"

#include "core/events_codes.h"

#include <QHash>

#include <algorithm>

namespace {

// How often a code of each colour comes: routine far more than alarms.
int weight_of(const QString& colour)
{
    static const QHash<QString, int> weights{
        {QStringLiteral("lightblue"), 10}, {QStringLiteral("lightgreen"), 8}, {QStringLiteral("white"), 6},
        {QStringLiteral("whitesmoke"), 6}, {QStringLiteral("yellow"), 3},     {QStringLiteral("orange"), 2},
        {QStringLiteral("red"), 1},
    };
    return weights.value(colour.toLower(), 1);
}

constexpr std::uint16_t FIRST_MZO_CODE = 100;
constexpr int PVN_COUNT = 4;
constexpr int AU_COUNT = 8;
constexpr int CHANNEL_COUNT = 4;

}  // namespace

SiteUnit::SiteUnit(int address, std::uint32_t seed, QDateTime start)
    : address_(address), engine_(seed), clock_(std::move(start))
{
    // The message files of the working directory, as the program reads them.
    const CodesDictionary codes = get_codes_dictionary();
    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
        for (int i = weight_of(it.value().second); i > 0; --i)
            drawn_codes_.push_back(static_cast<std::uint16_t>(it.key()));
}

// A plain modulo of the engine's output: the pictures must not change with
// the standard library's distributions.
int SiteUnit::draw(int low, int high)
{
    return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1));
}

UnitEvent SiteUnit::next(int longest_pause)
{
    // By default a minute to an hour apart: about a week for 300 events.
    clock_ = clock_.addSecs(draw(std::min(60, longest_pause / 2), longest_pause));
    UnitEvent e;
    e.date = raw_date(clock_);
    e.mzo = address_;
    e.event_code = drawn_codes_[static_cast<std::size_t>(draw(0, static_cast<int>(drawn_codes_.size()) - 1))];
    if (e.event_code < FIRST_MZO_CODE) {
        e.pvn = draw(1, PVN_COUNT);
        e.au = draw(1, AU_COUNT);
        e.channel = draw(1, CHANNEL_COUNT);
    }
    // Most events carry no parameter; the others a small count or value.
    e.addit_param = draw(0, 9) < 7 ? 0u : static_cast<std::uint32_t>(draw(1, 99));
    return e;
}

std::vector<UnitEvent> SiteUnit::log(int length)
{
    std::vector<UnitEvent> events;
    for (int i = 0; i < length; ++i)
        events.push_back(next());
    return events;
}
