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
// The unit that --append-every adds events to.
constexpr int MONITORED_UNIT = 1;

// A signal handler may portably write only a few kinds of object, and volatile sig_atomic_t is one
// of them. The loop in run() polls it.
volatile std::sig_atomic_t stop_requested = 0;

// Only sets the flag. Stopping the simulator and printing are left to run(), because little else
// is allowed inside a signal handler.
extern "C" void request_stop(int)
{
    stop_requested = 1;
}

// The exception travels up to main, which prints the text and returns 1.
[[noreturn]] void usage_error(const QString& text)
{
    throw std::invalid_argument(text.toStdString());
}

// Both bounds are inclusive and are ints, so the final cast cannot lose digits.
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
    // "3" gives unit 3 with 100 events and seed 3, "3:50" changes the length, and "3:50:9" also
    // sets the seed to 9.
    const QStringList parts = unit_option.split(QLatin1Char(':'));
    if (parts.size() > 3)
        usage_error(QStringLiteral("--unit takes ADDR[:LEN[:SEED]], not \"%1\"").arg(unit_option));
    // 1 to 247 are the addresses Modbus gives to single units; 0 is broadcast.
    const int address = parse_int(parts[0], 1, 247, QStringLiteral("unit address"));
    // A length of 0 is accepted and asks for an empty log.
    const int length = parts.size() > 1 ? parse_int(parts[1], 0, 10000000, QStringLiteral("log length"))
                                        : DEFAULT_LOG_LENGTH;
    std::uint32_t seed = static_cast<std::uint32_t>(address);
    if (parts.size() > 2) {
        // parse_int is not used here because the seed may go up to 4294967295, beyond the range of
        // int.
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
    // Faults can be set only for a unit already added, so run() handles this option after the
    // units.
    if (!sim.has_unit(address))
        usage_error(QStringLiteral("--faults names unit %1, which is not on the line").arg(address));
    RandomFaults faults;
    // "4:250" means 250 requests in 1000, a quarter of those sent to unit 4. Without a third part
    // the seed keeps the default of RandomFaults.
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
    // Only the first colon separates, so "2:C:\log.txt" gives address 2 and file "C:\log.txt". The
    // check below refuses a missing colon (-1), an empty address (0) and an empty file name.
    const int colon = unit_option.indexOf(QLatin1Char(':'));
    if (colon <= 0 || colon == unit_option.size() - 1)
        usage_error(QStringLiteral("--unit-file takes ADDR:FILE, not \"%1\"").arg(unit_option));
    const int address = parse_int(unit_option.left(colon), 1, 247, QStringLiteral("unit address"));
    LoadedLog log = load_log_from_export_file(unit_option.mid(colon + 1));
    // The size is taken before the events are moved into the simulator, since the message below
    // still needs it.
    const auto size = log.events.size();
    sim.add_unit(address, std::move(log.events), log.first_number);
    std::fprintf(stderr, "mzo-sim: unit %d: %zu events from %s\n", address, size, qPrintable(unit_option.mid(colon + 1)));
}

// ADDR:BAUD:FORMAT, FORMAT as 8N1, 8E1, 8O1, 8N2: the unit answers only a line set so.
void set_unit_settings(MzoSimulator& sim, const QString& option)
{
    const QStringList parts = option.split(QLatin1Char(':'));
    // value(2) gives an empty string when the part is absent, so this is allowed before the number
    // of parts is checked.
    const QString format = parts.value(2).toUpper();
    // The length test comes before the indexing and stops it on a short format. "7E1" fails on the
    // first character.
    if (parts.size() != 3 || format.size() != 3 || format[0] != QLatin1Char('8') ||
        !QStringLiteral("NEO").contains(format[1]) || (format[2] != QLatin1Char('1') && format[2] != QLatin1Char('2')))
        usage_error(QStringLiteral("--unit-settings takes ADDR:BAUD:FORMAT (FORMAT as 8N1, 8E1, 8O1, 8N2), not \"%1\"")
                        .arg(option));
    const int address = parse_int(parts[0], 1, 247, QStringLiteral("unit address"));
    if (!sim.has_unit(address))
        usage_error(QStringLiteral("--unit-settings names unit %1, which is not on the line").arg(address));
    UnitLineSettings settings;
    settings.baud = parse_int(parts[1], 1200, 115200, QStringLiteral("baud rate"));
    // "1:9600:8e1" arrives here as "8E1" after the upper-casing and gives baud 9600, parity 'E'
    // and 1 stop bit.
    settings.parity = format[1].toLatin1();
    settings.stop_bits = format[2].digitValue();
    sim.update_faults(address, [&](UnitFaults& f) { f.settings = settings; });
    std::fprintf(stderr, "mzo-sim: unit %d: answers only at %d %s\n", address, settings.baud, qPrintable(format));
}

// ADDR[:CODE]: a device of another kind that answers every request with a Modbus exception.
void add_foreign_device(MzoSimulator& sim, const QString& option)
{
    const QStringList parts = option.split(QLatin1Char(':'));
    if (parts.size() > 2)
        usage_error(QStringLiteral("--foreign takes ADDR[:CODE], not \"%1\"").arg(option));
    const int address = parse_int(parts[0], 1, 247, QStringLiteral("device address"));
    // Without CODE the reply is exception 2, which in Modbus means an illegal data address.
    const int code = parts.size() > 1 ? parse_int(parts[1], 1, 255, QStringLiteral("exception code")) : 2;
    // The device is added as a unit with an empty log, and the exception code set next is what
    // makes it foreign. The address must be added before update_faults names it.
    sim.add_unit(address, {});
    sim.update_faults(address, [code](UnitFaults& f) { f.exception_code = code; });
    std::fprintf(stderr, "mzo-sim: device %d: answers with exception %d\n", address, code);
}

std::vector<std::uint16_t> event_codes()
{
    // The paths are relative, so the result depends on the working directory. The built-in set is
    // used only when no code at all was found.
    auto codes = event_codes_from_message_files(
        {QStringLiteral("messages/PVN_Messages.txt"), QStringLiteral("messages/MZO_Messages.txt")});
    return codes.empty() ? default_event_codes() : codes;
}

// Local wall-clock time labelled as UTC: 14:30 on a UTC+3 machine becomes 14:30 UTC. The digits
// stay as the clock shows them, and no zone or daylight-saving shift is applied later.
QDateTime naive_now()
{
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), now.time(), Qt::UTC);
}

// Reads the options, puts the units and their faults on the line, starts serving, then waits in a
// polling loop for a signal. Bad options leave by exception before the line is started.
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
        {QStringLiteral("unit-settings"),
         QStringLiteral("The unit answers only when the line is set to BAUD and FORMAT (8N1, 8E1, 8O1, 8N2); "
                        "pseudo-terminal only (repeatable)."),
         QStringLiteral("ADDR:BAUD:FORMAT")},
        {QStringLiteral("foreign"),
         QStringLiteral("A device of another kind that answers every request with exception CODE (default 2) "
                        "(repeatable)."),
         QStringLiteral("ADDR[:CODE]")},
        {QStringLiteral("echo"), QStringLiteral("The adapter sends every request back (an echo).")},
        {QStringLiteral("garble"), QStringLiteral("One reply in N goes out with a broken CRC."), QStringLiteral("N")},
        {QStringLiteral("silent-line"), QStringLiteral("No unit answers: no byte comes back.")},
        {QStringLiteral("other-master"),
         QStringLiteral("Another master polls unit 100 every MS milliseconds."), QStringLiteral("MS")},
        {QStringLiteral("swapped-wires"),
         QStringLiteral("A and B swapped: the units' bytes arrive inverted and make no frame.")},
        {QStringLiteral("append-every"),
         QStringLiteral("Append a new event to unit 1 every SECONDS (for monitoring)."), QStringLiteral("SECONDS")},
    });
    // For --help and for options it does not know, Qt prints its text and ends the process here.
    parser.process(app);

    MzoSimulator::Options options;
    options.device = parser.value(QStringLiteral("device"));
    options.link_path = parser.value(QStringLiteral("link"));
    options.pace = parser.isSet(QStringLiteral("pace"));
    // The link names a pseudo-terminal, and none is created when a real device is given.
    if (!options.device.isEmpty() && !options.link_path.isEmpty())
        usage_error(QStringLiteral("--link applies to a pseudo-terminal, not to --device"));

    // 0 stands for "no appending" and is tested that way below, so the option itself must be above
    // 0. Fractions such as 0.5 are accepted.
    double append_every = 0;
    if (parser.isSet(QStringLiteral("append-every"))) {
        bool ok = false;
        append_every = parser.value(QStringLiteral("append-every")).toDouble(&ok);
        if (!ok || append_every <= 0)
            usage_error(QStringLiteral("--append-every takes a number of seconds above 0"));
    }

    MzoSimulator sim(options);
    // Read once and shared by the generated logs and the appended events, so both draw on the same
    // codes.
    const auto codes = event_codes();
    // Units come first because --faults and --unit-settings refuse an address that is not on the
    // line yet.
    for (const QString& unit_option : parser.values(QStringLiteral("unit")))
        add_generated_unit(sim, unit_option, codes);
    for (const QString& unit_option : parser.values(QStringLiteral("unit-file")))
        add_file_unit(sim, unit_option);
    // The default unit is added when neither unit option is given, even if --foreign is present.
    if (!parser.isSet(QStringLiteral("unit")) && !parser.isSet(QStringLiteral("unit-file")))
        add_generated_unit(sim, QString::number(DEFAULT_UNIT), codes);
    // Appending needs a target, so unit 1 is added with an empty log when the options did not
    // create it.
    if (append_every > 0 && !sim.has_unit(MONITORED_UNIT))
        sim.add_unit(MONITORED_UNIT, {});
    for (const QString& faults_option : parser.values(QStringLiteral("faults")))
        add_random_faults(sim, faults_option);
    for (const QString& option : parser.values(QStringLiteral("unit-settings")))
        set_unit_settings(sim, option);
    // Foreign devices are added last, so --faults or --unit-settings naming an address given only
    // by --foreign is refused.
    for (const QString& option : parser.values(QStringLiteral("foreign")))
        add_foreign_device(sim, option);
    // These faults belong to the line as a whole, unlike the per-unit ones above.
    LineFaults line;
    line.echo = parser.isSet(QStringLiteral("echo"));
    line.silent = parser.isSet(QStringLiteral("silent-line"));
    line.swapped_wires = parser.isSet(QStringLiteral("swapped-wires"));
    if (parser.isSet(QStringLiteral("garble")))
        line.garble_every = parse_int(parser.value(QStringLiteral("garble")), 1, 1000000, QStringLiteral("--garble"));
    if (parser.isSet(QStringLiteral("other-master")))
        line.other_master_every_ms =
            parse_int(parser.value(QStringLiteral("other-master")), 10, 60000, QStringLiteral("--other-master"));
    sim.set_line_faults(line);

    // The handlers are in place before the port is announced, so a script that reads the port and
    // signals at once still gets an orderly stop.
    std::signal(SIGINT, request_stop);
    std::signal(SIGTERM, request_stop);
    sim.start();
    std::printf("%s\n", qPrintable(sim.port_name()));
    // Output to a pipe is normally buffered in full, so without the flush a program waiting for
    // the port would not see it while the simulator runs.
    std::fflush(stdout);

    // Seeded from the clock, so runs started in different seconds use different seeds for appended
    // events.
    EventGenerator appender(static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()), codes);
    using Clock = std::chrono::steady_clock;
    // Converts fractional seconds to clock ticks: 0.5 becomes 500 ms. The steady clock is not
    // affected by changes to the system time.
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(append_every));
    auto next_append = Clock::now() + period;
    while (!stop_requested) {
        // The pause bounds how long a stop request waits, about 50 ms, and allows at most one
        // appended event per pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (append_every > 0 && Clock::now() >= next_append) {
            sim.append_event(MONITORED_UNIT, appender.next_at(naive_now()));
            // The step is added to the planned time, not to the present, so lateness does not
            // build up. With a period of 1 s, an event due at 1.00 s may go out at 1.04 s, but the
            // next is still due at 2.00 s.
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
    // Must exist before the parser runs, since process() takes its arguments from the application.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mzo-sim"));
    try {
        // Bad options and other failures reported as a std::exception end up below as one line on
        // stderr and status 1.
        return run(app);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mzo-sim: %s\n", e.what());
        return 1;
    }
}
