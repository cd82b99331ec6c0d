#pragma once
// Logs for simulated units: generated from a seed, or loaded from an export
// file of the program.
#include "record_encoding.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

// The event codes of the shipped message files (ПВН 1..60, МЗО 100..160).
std::vector<std::uint16_t> default_event_codes();
// The codes listed in message files (first word of every line that is a
// number 0..65535); files that cannot be read are skipped.
std::vector<std::uint16_t> event_codes_from_message_files(const QStringList& paths);

// Deterministic event source: the same seed and codes give the same events on
// every platform. Dates increase by 1 s .. 1 h from `start`; addresses stay in
// their field ranges; every eighth event or so has an additional parameter
// above 2^31, so that decoders show they keep it unsigned.
class EventGenerator {
public:
    explicit EventGenerator(std::uint32_t seed,
                            std::vector<std::uint16_t> codes = default_event_codes(),
                            QDateTime start = QDateTime(QDate(2021, 3, 1), QTime(8, 0), Qt::UTC));
    UnitEvent next();
    // An event at the given moment (for events appended while running).
    UnitEvent next_at(const QDateTime& moment);

private:
    std::uint32_t draw(std::uint32_t bound);
    UnitEvent random_fields(const QDateTime& moment);

    std::mt19937 engine_;
    std::vector<std::uint16_t> codes_;
    QDateTime clock_;
};

std::vector<UnitEvent> generate_log(int length, std::uint32_t seed,
                                    const std::vector<std::uint16_t>& codes = default_event_codes());

class LogFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LoadedLog {
    std::vector<UnitEvent> events;
    std::int64_t first_number = 1;  // the number of the file's first event
};

// Reads an export file (header line, then one event per line). Throws
// LogFileError naming the file and line when a line cannot be read or a value
// does not fit its record field.
LoadedLog load_log_from_export_file(const QString& path);
