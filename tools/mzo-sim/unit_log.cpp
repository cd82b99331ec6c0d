/*
 * Produces the event logs that simulated units serve, by one of two routes. Generated logs start
 * from a list of event codes, which a seeded generator combines with random field values and a
 * clock that its steps move forward. Loaded logs come from an export file, read event by event,
 * range-checked and narrowed to the record's field types. Both routes end in a vector of UnitEvent
 * in log order.
 */
#include "unit_log.h"

#include "core/export_file.h"
#include "core/text_lines.h"
#include "core/utf8_text.h"
#include "core/whole_number.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <optional>

std::vector<std::uint16_t> default_event_codes()
{
    std::vector<std::uint16_t> codes;
    for (std::uint16_t c = 1; c <= 60; ++c)
        codes.push_back(c);
    // Both bounds are included, so the two runs give 60 + 61 = 121 codes.
    for (std::uint16_t c = 100; c <= 160; ++c)
        codes.push_back(c);
    return codes;
}

std::vector<std::uint16_t> event_codes_from_message_files(const QStringList& paths)
{
    std::vector<std::uint16_t> codes;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& bytes : split_lines(file.readAll())) {
            const QString line = decode_utf8(bytes).text.trimmed();
            // Only the word before the first space counts. A code listed twice is kept twice and
            // so is drawn twice as often; with no numbers at all the result is empty, which
            // EventGenerator refuses.
            const WholeNumberText code = read_whole_number(line.section(QLatin1Char(' '), 0, 0), 0, 0xFFFF);
            if (code.status == WholeNumberText::Status::Number)
                codes.push_back(static_cast<std::uint16_t>(code.value));
        }
    }
    return codes;
}

EventGenerator::EventGenerator(std::uint32_t seed, std::vector<std::uint16_t> codes, QDateTime start)
    : engine_(seed), codes_(std::move(codes)), clock_(std::move(start))
{
    // The number of codes becomes the divisor in draw(), so it must not be zero.
    if (codes_.empty())
        throw std::invalid_argument("no event codes to draw from");
}

// A plain modulo of the engine's output: std::uniform_int_distribution differs
// between standard libraries, and the logs must not.
std::uint32_t EventGenerator::draw(std::uint32_t bound)
{
    // Gives 0..bound-1; bound must be above 0.
    return static_cast<std::uint32_t>(engine_()) % bound;
}

// Each draw advances the engine, so adding, removing or reordering draws here changes every later
// value for a given seed.
UnitEvent EventGenerator::random_fields(const QDateTime& moment)
{
    UnitEvent e;
    e.date = raw_date(moment);
    e.mzo = 1 + static_cast<int>(draw(40));
    e.pvn = static_cast<int>(draw(16));
    e.au = static_cast<int>(draw(256));
    e.channel = static_cast<int>(draw(16));
    e.event_code = codes_[draw(static_cast<std::uint32_t>(codes_.size()))];
    // When the first draw gives 0, the value lies in 0x80000000..0xFFFFFFFE; otherwise it is
    // 0..99999.
    e.addit_param = draw(8) == 0 ? 0x80000000u + draw(0x7FFFFFFFu) : draw(100000);
    return e;
}

UnitEvent EventGenerator::next()
{
    clock_ = clock_.addSecs(1 + draw(3600));
    return random_fields(clock_);
}

// Also moves the clock, so a following next() continues from this moment.
UnitEvent EventGenerator::next_at(const QDateTime& moment)
{
    clock_ = moment;
    return random_fields(moment);
}

std::vector<UnitEvent> generate_log(int length, std::uint32_t seed,
                                    const std::vector<std::uint16_t>& codes)
{
    EventGenerator generator(seed, codes);
    std::vector<UnitEvent> log;
    // A negative length would turn into a huge size_t; clamped to 0 it yields an empty log.
    log.reserve(static_cast<std::size_t>(std::max(length, 0)));
    for (int i = 0; i < length; ++i)
        log.push_back(generator.next());
    return log;
}

namespace {

void check_range(qint64 value, qint64 low, qint64 high, const char* name)
{
    if (value < low || value > high)
        throw std::runtime_error(QStringLiteral("значение %1 = %2 не помещается в запись (%3..%4)")
                                     .arg(QString::fromUtf8(name))
                                     .arg(value)
                                     .arg(low)
                                     .arg(high)
                                     .toStdString());
}

// The checks come before the casts because narrowing would hide a bad value: code 65536 would
// become 0.
UnitEvent to_unit_event(const DecodedEvent& d)
{
    check_range(d.date_time.date().year(), 2016, 2079, "год");
    check_range(d.mzo, 0, 63, "МЗО-И");
    check_range(d.pvn, 0, 15, "ПВН-И");
    check_range(d.au, 0, 255, "АУ");
    check_range(d.channel, 0, 15, "Канал");
    check_range(d.event_code, 0, 0xFFFF, "Код события");
    check_range(d.addit_param, 0, std::numeric_limits<std::uint32_t>::max(), "Доп. параметр");
    UnitEvent e;
    e.date = raw_date(d.date_time);
    e.mzo = static_cast<int>(d.mzo);
    e.pvn = static_cast<int>(d.pvn);
    e.au = static_cast<int>(d.au);
    e.channel = static_cast<int>(d.channel);
    e.event_code = static_cast<std::uint16_t>(d.event_code);
    e.addit_param = static_cast<std::uint32_t>(d.addit_param);
    return e;
}

} // namespace

LoadedLog load_log_from_export_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LogFileError(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    // The program's own reader: the same lines, line ends and UTF-8 check.
    ExportFileReader reader(file);
    LoadedLog log;
    try {
        while (const std::optional<DecodedEvent> decoded = reader.next()) {
            // Taken from the first event alone; a file without events leaves the default of 1.
            if (log.events.empty())
                log.first_number = decoded->number;
            // This inner try covers just the conversion, so an ExportFileError from reader.next()
            // goes straight to the outer handler, which puts the path in front.
            try {
                log.events.push_back(to_unit_event(*decoded));
            } catch (const std::runtime_error& e) {
                reader.fail_on_line(QString::fromUtf8(e.what()));
            }
        }
    } catch (const ExportFileError& e) {
        throw LogFileError(QStringLiteral("%1, %2").arg(path, QString::fromUtf8(e.what())).toStdString());
    }
    return log;
}
