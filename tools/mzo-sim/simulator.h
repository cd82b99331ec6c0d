#pragma once
// A simulated line of МЗО units: a Modbus RTU slave that serves any number of
// unit addresses on one serial line, with faults that tests switch on and off
// while it runs.
//
// Register map of every unit:
//   976    read 1     unit type, 60
//   32500  write 1    value 1: initialise; the read-out starts anew, every
//                     entry counts as unread
//   32501  read 1     unread-entry count; a read after a packet request
//                     acknowledges that packet (the read-out moves past it)
//   32502  read 17..125  data packet: sequence value, then up to eight records
//                     (as many as the request holds and are unread)
// Entries are numbered in log order from the log's first number (1 unless the
// log came from a file); the sequence value of a packet is the number of its
// first record, cut to 16 bits. A repeated packet request without a count read
// between gives the same packet again. Before any initialise command every
// entry counts as unread. Other registers get exception 2, other functions
// exception 1, bad counts or values exception 3. Requests to addresses
// without a unit, broadcasts and frames with a bad CRC get no reply.
//
// Every method is thread-safe.
#include "record_encoding.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

// The unit's register map (in a namespace of their own: the program has its own names for them).
namespace sim {
inline constexpr int UNIT_TYPE_REGISTER = 976;
inline constexpr int INITIALIZE_REGISTER = 32500;
inline constexpr int COUNT_REGISTER = 32501;
inline constexpr int PACKET_REGISTER = 32502;
inline constexpr std::uint16_t MZO_UNIT_TYPE = 60;
// The masters on a МЗО line give up on a reply after this long.
inline constexpr int MASTER_REPLY_TIMEOUT_MS = 1000;
} // namespace sim

// The serial settings a unit listens at. On a pseudo-terminal the unit
// compares them with the settings the program gave its end of the line
// (the terminal's termios, which the master side reads).
struct UnitLineSettings {
    int baud = 19200;
    int data_bits = 8;
    char parity = 'N';  // 'N', 'E' or 'O'
    int stop_bits = 2;
    bool operator==(const UnitLineSettings& o) const
    {
        return baud == o.baud && data_bits == o.data_bits && parity == o.parity && stop_bits == o.stop_bits;
    }
    bool operator!=(const UnitLineSettings& o) const { return !(*this == o); }
};

// Faults of the whole line rather than of one unit.
struct LineFaults {
    bool echo = false;          // the adapter sends every byte of a request back at once
    int garble_every = 0;       // one reply in N (over all units) goes out with a broken CRC; 0: off
    bool silent = false;        // no unit answers: no byte comes back
    // Another master polls its own unit every N ms (0: off): its request and
    // the unit's reply go over the line whatever the program does.
    int other_master_every_ms = 0;
    int other_master_unit = 100;
    // A and B swapped: every byte the units send arrives inverted, so the
    // line carries bytes that never make a frame.
    bool swapped_wires = false;
};

// Faults of one unit. Counters count down as requests use them up. A request
// the unit leaves unanswered changes nothing in the unit; a request whose
// reply is delayed or corrupted has taken effect like an answered one.
struct UnitFaults {
    bool silent = false;                   // answer nothing
    int exception_code = 0;                // answer everything with this exception (0: off)
    int wrong_type_reads = 0;              // the next N type reads give wrong_type_value
    std::uint16_t wrong_type_value = 59;
    bool corrupt_crc = false;              // replies go out with a wrong CRC
    std::optional<int> reply_as_address;   // replies carry this unit address (a good CRC)
    int reply_delay_ms = 0;                // pause before every reply
    std::optional<int> impossible_date_at; // 0-based log index whose record has second 60
    std::optional<int> packets_before_silence;  // answer N more packet requests, then nothing
    int short_packet_by = 0;               // packet replies carry this many registers fewer
    // The next N requests (only those at fail_register, when set) fail: no
    // reply, or the exception fail_exception when it is not 0. Then normal.
    int fail_next = 0;
    int fail_exception = 0;
    std::optional<int> fail_register;
    // From the next count read that would acknowledge a packet (one handed
    // out and not yet acknowledged) on, the next N count reads in a row get
    // no reply, or the exception acknowledgement_exception when it is not 0.
    // The packet stays for the next count read to acknowledge, unless
    // forget_unacknowledged_packet: then the unit forgets it, as one that
    // restarts right after handing it out, its entries count as unread again
    // and the next packet request hands them out anew. Count reads with no
    // packet to acknowledge answer as usual; any other request ends the run.
    int fail_acknowledgements = 0;
    int acknowledgement_exception = 0;
    bool forget_unacknowledged_packet = false;
    // The next N replies (only those at delay_register, when set) go out
    // delay_next_ms late. Then normal.
    int delay_next = 0;
    int delay_next_ms = 0;
    std::optional<int> delay_register;
    // The unit is set to these line settings (nullopt: the units' 19200 8N2)
    // and, on a pseudo-terminal, hears only a line set the same: at other
    // settings the request reaches it as garbage and it keeps silent.
    std::optional<UnitLineSettings> settings;
};

// Line faults drawn at random for single requests.
enum class FaultKind {
    no_reply,     // the request is lost: no reply, no effect
    exception,    // exception 6 (busy): no effect
    bad_crc,      // the reply's CRC is wrong; the request took effect
    delayed,      // the reply goes out late; the request took effect
    short_reply,  // a read reply carries fewer registers (a well-formed frame),
                  // any other reply is cut; the request took effect
    cut_reply,    // the reply stops part-way; the request took effect
};

// Faults on a share of the requests to a unit, drawn from a seeded engine:
// the same seed and the same requests give the same faults on every platform.
struct RandomFaults {
    std::uint32_t seed = 1;
    int per_mille = 50;  // share of the requests that get a fault
    // Kinds to draw from, each entry with equal weight (repeat one to weigh it).
    std::vector<FaultKind> kinds{FaultKind::no_reply, FaultKind::exception,   FaultKind::bad_crc,
                                 FaultKind::delayed,  FaultKind::short_reply, FaultKind::cut_reply};
    // A delayed reply goes out after a pause drawn from this range.
    int min_delay_ms = 850;
    int max_delay_ms = 1200;
    // No further fault once this many were injected (negative: no limit).
    int max_faults = -1;
};

// What the random faults did so far.
struct InjectedFaults {
    int no_reply = 0;
    int exception = 0;
    int bad_crc = 0;
    int delayed = 0;
    int late = 0;  // delayed past sim::MASTER_REPLY_TIMEOUT_MS (counted in `delayed` too)
    int short_reply = 0;
    int cut_reply = 0;
    int total() const { return no_reply + exception + bad_crc + delayed + short_reply + cut_reply; }
};

struct RequestRecord {
    int address = 0;
    int function = 0;
    int start_register = 0;
    int count = 0;
    std::chrono::steady_clock::time_point time;
    std::optional<FaultKind> random_fault;  // the random fault this request met, if any
    int random_delay_ms = 0;                // its delay, for FaultKind::delayed
    // The request's bytes as they arrived, CRC included, and the reply's as
    // they went out (after any fault: a bad CRC, a cut); empty: no reply.
    std::vector<std::uint8_t> request_frame;
    std::vector<std::uint8_t> reply_frame;
};

class SerialEndpoint;
struct ModbusRequest;
#ifdef Q_OS_UNIX
class PseudoTerminal;
#endif

struct MzoSimulatorOptions {
    // Serve on this serial device. Empty: on a new pseudo-terminal (Unix).
    QString device;
    // Pseudo-terminal only: a symbolic link of this name to its slave.
    QString link_path;
    // Write replies at the real line rate: 19200 baud, 11 bits per byte
    // (8N2 with start bit), about 0.573 ms per byte; a request also counts
    // as arriving only after its own transmission time.
    bool pace = false;
};

class MzoSimulator {
public:
    using Options = MzoSimulatorOptions;

    // Opens the line (throws std::runtime_error / std::system_error); serving
    // begins with start().
    explicit MzoSimulator(Options options = {});
    ~MzoSimulator();  // stops
    MzoSimulator(const MzoSimulator&) = delete;
    MzoSimulator& operator=(const MzoSimulator&) = delete;

    // The name the master opens: the link if there is one, else the
    // pseudo-terminal's slave path; the device itself when one was given.
    QString port_name() const;
    QString slave_path() const;
    // Deletes the link (the port vanishes under that name).
    void remove_link();

    void start();
    void stop();

    // Units. Adding an address again replaces its unit (and its faults).
    void add_unit(int address, std::vector<UnitEvent> log, std::int64_t first_number = 1);
    void append_event(int address, const UnitEvent& event);
    bool has_unit(int address) const;
    int log_size(int address) const;
    int unread_count(int address) const;
    int acknowledged_packets(int address) const;
    // Entries the unit counts as delivered: those of every packet that a
    // count read acknowledged since the last initialise command.
    int delivered_entries(int address) const;
    // Records of the last packet handed out and not yet acknowledged.
    int unacknowledged_records(int address) const;

    // Faults.
    void set_faults(int address, const UnitFaults& faults);
    // `change` runs under the simulator's lock: it must not call the simulator.
    void update_faults(int address, const std::function<void(UnitFaults&)>& change);
    UnitFaults faults(int address) const;
    void clear_faults(int address) { set_faults(address, UnitFaults{}); }
    // The next `requests` requests to the unit (only those at `only_register`
    // when given) get no reply; then it answers again.
    void silent_for_next(int address, int requests, std::optional<int> only_register = std::nullopt);
    // Random faults on top of the set ones; nullopt switches them off. The
    // counts start again at 0.
    void set_random_faults(int address, std::optional<RandomFaults> faults);
    InjectedFaults injected_faults(int address) const;
    // Faults of the whole line; set and cleared while it runs.
    void set_line_faults(const LineFaults& faults);
    LineFaults line_faults() const;
    // Replies that LineFaults::garble_every broke, and frames the other master's
    // exchanges put on the line, so far.
    int garbled_replies() const;
    int other_master_frames() const;
    // The settings the program gave the line (the pseudo-terminal's termios);
    // nullopt on a serial device, whose settings the unit side fixes.
    std::optional<UnitLineSettings> line_settings() const;

    // Every request with a good CRC, to any address, in arrival order.
    std::vector<RequestRecord> requests() const;
    // The recorded requests to one register, in arrival order.
    std::vector<RequestRecord> requests_to(int start_register) const;
    void clear_requests();
    // Waits until at least `count` requests are recorded; false on timeout.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    struct Unit {
        std::vector<UnitEvent> log;
        std::int64_t first_number = 1;
        std::size_t read_pointer = 0;              // first unread entry
        std::optional<std::size_t> pending_records; // last packet, not yet acknowledged
        bool failing_acknowledgement = false;       // within a run of UnitFaults::fail_acknowledgements
        int acknowledged = 0;
        UnitFaults faults;
        std::optional<RandomFaults> random;
        std::mt19937 engine;
        InjectedFaults injected;
    };
    struct Reply {
        std::vector<std::uint8_t> bytes;
        int delay_ms = 0;
    };

    Unit& unit(int address);
    const Unit& unit(int address) const;
    void serve();
    // Also notes the random fault, if any, in `record`.
    std::optional<Reply> reply_for(const ModbusRequest& request, RequestRecord& record);
    std::optional<Reply> answer(Unit& u, const ModbusRequest& request);
    std::optional<FaultKind> draw_fault(Unit& u);
    // Returns the delay it added, for FaultKind::delayed.
    int apply_fault(Unit& u, FaultKind fault, Reply& reply);
    std::vector<std::uint16_t> packet_values(Unit& u, int registers);
    void send(const Reply& reply, std::size_t request_length);
    // The other master's request and its unit's reply, when they are due.
    void talk_as_other_master(std::chrono::steady_clock::time_point& next);
    bool hears(const Unit& u) const;
    // Sleeps until `until`; false when stop() came first.
    bool sleep_until(std::chrono::steady_clock::time_point until);

    Options options_;
#ifdef Q_OS_UNIX
    std::unique_ptr<PseudoTerminal> pty_;
#endif
    std::unique_ptr<SerialEndpoint> line_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<int, Unit> units_;
    std::vector<RequestRecord> requests_;
    LineFaults line_faults_;
    int replies_sent_ = 0;
    int garbled_ = 0;
    int other_master_frames_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};
