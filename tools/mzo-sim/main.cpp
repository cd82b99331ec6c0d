// mzo-sim: a line of simulated МЗО units for trying the program without
// hardware. Creates a pseudo-terminal (or serves on --device), prints the port
// to open on the first line of stdout and serves until SIGINT or SIGTERM.
#include "core/whole_number.h"
#include "simulator.h"
#include "unit_log.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <thread>

namespace {

constexpr int DEFAULT_UNIT = 1;
constexpr int DEFAULT_LOG_LENGTH = 100;
constexpr int MONITORED_UNIT = 1;

volatile std::sig_atomic_t stop_requested = 0;

extern "C" void request_stop(int)
{
    stop_requested = 1;
}

[[noreturn]] void usage_error(const QString& text)
{
    throw std::invalid_argument(text.toStdString());
}

int parse_int(const QString& text, int low, int high, const QString& what)
{
    const WholeNumberText number = read_whole_number(text, low, high);
    if (number.status != WholeNumberText::Status::Number)
        usage_error(QStringLiteral("%1 must be a number %2..%3, not \"%4\"").arg(what).arg(low).arg(high).arg(text));
    return int(number.value);
}

// ADDR[:LEN[:SEED]]; the seed defaults to the address so that units differ.
void add_generated_unit(MzoSimulator& sim, const QString& unit_option, const std::vector<std::uint16_t>& codes)
{
    const QStringList parts = unit_option.split(QLatin1Char(':'));
    if (parts.size() > 3)
        usage_error(QStringLiteral("--unit takes ADDR[:LEN[:SEED]], not \"%1\"").arg(unit_option));
    const int address = parse_int(parts[0], 1, 247, QStringLiteral("unit address"));
    const int length = parts.size() > 1 ? parse_int(parts[1], 0, 10000000, QStringLiteral("log length"))
                                        : DEFAULT_LOG_LENGTH;
    std::uint32_t seed = static_cast<std::uint32_t>(address);
    if (parts.size() > 2) {
        const WholeNumberText number = read_whole_number(parts[2], 0, std::numeric_limits<std::uint32_t>::max());
        if (number.status != WholeNumberText::Status::Number)
            usage_error(QStringLiteral("seed must be a whole number, not \"%1\"").arg(parts[2]));
        seed = static_cast<std::uint32_t>(number.value);
    }
    sim.add_unit(address, generate_log(length, seed, codes));
    std::fprintf(stderr, "mzo-sim: unit %d: %d generated events (seed %u)\n", address, length, seed);
}

// ADDR:PERMILLE[:SEED]: random line faults on that share of the unit's requests.
void add_random_faults(MzoSimulator& sim, const QString& option)
{
    const QStringList parts = option.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        usage_error(QStringLiteral("--faults takes ADDR:PERMILLE[:SEED], not \"%1\"").arg(option));
    const int address = parse_int(parts[0], 1, 247, QStringLiteral("unit address"));
    if (!sim.has_unit(address))
        usage_error(QStringLiteral("--faults names unit %1, which is not on the line").arg(address));
    RandomFaults faults;
    faults.per_mille = parse_int(parts[1], 0, 1000, QStringLiteral("fault share (per mille)"));
    if (parts.size() > 2)
        faults.seed = static_cast<std::uint32_t>(parse_int(parts[2], 0, 2147483647, QStringLiteral("fault seed")));
    sim.set_random_faults(address, faults);
    std::fprintf(stderr, "mzo-sim: unit %d: random faults on %d per mille of the requests (seed %u)\n", address,
                 faults.per_mille, faults.seed);
}

// ADDR:FILE; the file name may itself hold colons (C:\...).
void add_file_unit(MzoSimulator& sim, const QString& unit_option)
{
    const int colon = unit_option.indexOf(QLatin1Char(':'));
    if (colon <= 0 || colon == unit_option.size() - 1)
        usage_error(QStringLiteral("--unit-file takes ADDR:FILE, not \"%1\"").arg(unit_option));
    const int address = parse_int(unit_option.left(colon), 1, 247, QStringLiteral("unit address"));
    LoadedLog log = load_log_from_export_file(unit_option.mid(colon + 1));
    const auto size = log.events.size();
    sim.add_unit(address, std::move(log.events), log.first_number);
    std::fprintf(stderr, "mzo-sim: unit %d: %zu events from %s\n", address, size, qPrintable(unit_option.mid(colon + 1)));
}

std::vector<std::uint16_t> event_codes()
{
    auto codes = event_codes_from_message_files(
        {QStringLiteral("messages/PVN_Messages.txt"), QStringLiteral("messages/MZO_Messages.txt")});
    return codes.empty() ? default_event_codes() : codes;
}

QDateTime naive_now()
{
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), now.time(), Qt::UTC);
}

int run(QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated МЗО units on a serial line (Modbus RTU, 19200 8N2).\n"
        "Prints the port to open on the first line of stdout and serves until SIGINT or SIGTERM.\n"
        "Event codes are those of messages/*.txt in the working directory, or the shipped set."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("device"), QStringLiteral("Serve on this serial device instead of a new pseudo-terminal."),
         QStringLiteral("PATH")},
        {QStringLiteral("link"), QStringLiteral("Make a symbolic link of this name to the pseudo-terminal."),
         QStringLiteral("PATH")},
        {QStringLiteral("unit"),
         QStringLiteral("A unit with a generated log (repeatable; default 1:100). LEN defaults to 100, "
                        "SEED to the address."),
         QStringLiteral("ADDR[:LEN[:SEED]]")},
        {QStringLiteral("unit-file"), QStringLiteral("A unit whose log is read from an export file (repeatable)."),
         QStringLiteral("ADDR:FILE")},
        {QStringLiteral("pace"), QStringLiteral("Send replies at the real line rate.")},
        {QStringLiteral("faults"),
         QStringLiteral("Random line faults (no reply, exception, bad CRC, delays around the 1-s timeout, "
                        "short and cut replies) on PERMILLE of the unit's requests (repeatable)."),
         QStringLiteral("ADDR:PERMILLE[:SEED]")},
        {QStringLiteral("append-every"),
         QStringLiteral("Append a new event to unit 1 every SECONDS (for monitoring)."), QStringLiteral("SECONDS")},
    });
    parser.process(app);

    MzoSimulator::Options options;
    options.device = parser.value(QStringLiteral("device"));
    options.link_path = parser.value(QStringLiteral("link"));
    options.pace = parser.isSet(QStringLiteral("pace"));
    if (!options.device.isEmpty() && !options.link_path.isEmpty())
        usage_error(QStringLiteral("--link applies to a pseudo-terminal, not to --device"));

    double append_every = 0;
    if (parser.isSet(QStringLiteral("append-every"))) {
        bool ok = false;
        append_every = parser.value(QStringLiteral("append-every")).toDouble(&ok);
        if (!ok || append_every <= 0)
            usage_error(QStringLiteral("--append-every takes a number of seconds above 0"));
    }

    MzoSimulator sim(options);
    const auto codes = event_codes();
    for (const QString& unit_option : parser.values(QStringLiteral("unit")))
        add_generated_unit(sim, unit_option, codes);
    for (const QString& unit_option : parser.values(QStringLiteral("unit-file")))
        add_file_unit(sim, unit_option);
    if (!parser.isSet(QStringLiteral("unit")) && !parser.isSet(QStringLiteral("unit-file")))
        add_generated_unit(sim, QString::number(DEFAULT_UNIT), codes);
    if (append_every > 0 && !sim.has_unit(MONITORED_UNIT))
        sim.add_unit(MONITORED_UNIT, {});
    for (const QString& faults_option : parser.values(QStringLiteral("faults")))
        add_random_faults(sim, faults_option);

    std::signal(SIGINT, request_stop);
    std::signal(SIGTERM, request_stop);
    sim.start();
    std::printf("%s\n", qPrintable(sim.port_name()));
    std::fflush(stdout);

    EventGenerator appender(static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()), codes);
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(append_every));
    auto next_append = Clock::now() + period;
    while (!stop_requested) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (append_every > 0 && Clock::now() >= next_append) {
            sim.append_event(MONITORED_UNIT, appender.next_at(naive_now()));
            next_append += period;
            std::fprintf(stderr, "mzo-sim: unit 1: event appended, %d unread\n", sim.unread_count(MONITORED_UNIT));
        }
    }
    sim.stop();
    std::fprintf(stderr, "mzo-sim: stopped\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mzo-sim"));
    try {
        return run(app);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mzo-sim: %s\n", e.what());
        return 1;
    }
}
