/*
 * Plays one or more units on a serial line, with faults on demand. A worker thread in serve() cuts
 * the incoming bytes into requests and logs each one; reply_for() then draws a random fault, has
 * answer() build the reply from the unit's log and its scripted faults, and damages it if the draw
 * says so, after which send() writes it when due. Callers on other threads change faults and read
 * counters meanwhile. mutex_ guards all that both sides touch, and changed_ wakes those who wait
 * for a request or for the stop. Units must be added before other calls name them.
 */
#include "simulator.h"

#include "modbus_frames.h"
#include "serial_endpoint.h"
#ifdef Q_OS_UNIX
#include "pseudo_terminal.h"
#endif

#include <algorithm>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <termios.h>
#endif

using namespace sim;

namespace {

using Clock = std::chrono::steady_clock;

// A gap this long ends a frame. Far above 3.5 characters (2 ms) at 19200 baud,
// so that a loaded machine does not cut a request apart.
constexpr int SILENCE_MS = 10;
// The wait between frames, and so roughly how long an idle worker takes to notice stop().
constexpr int IDLE_POLL_MS = 20;
// 11 bits per byte at 19200 baud.
constexpr auto BYTE_TIME = std::chrono::microseconds(573);
// The Modbus limits per request: 125 registers make 250 data bytes, which still fit the one-byte
// length of a read reply.
constexpr int MAX_READ_COUNT = 125;
constexpr int MAX_WRITE_COUNT = 123;
constexpr int EXCEPTION_SERVER_DEVICE_BUSY = 6;

// The first `count` register values of a read reply.
std::vector<std::uint16_t> read_values(const Bytes& reply, std::size_t count)
{
    std::vector<std::uint16_t> values;
    // Data begins at byte 3, after address, function and byte count. The caller must not ask for
    // more registers than the reply holds.
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(static_cast<std::uint16_t>((reply[3 + 2 * i] << 8) | reply[4 + 2 * i]));
    return values;
}

#ifdef Q_OS_UNIX
// Speeds outside the list give 0, which hears() then compares like any other rate.
int baud_of(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}
#endif

} // namespace

// A device wins over a pseudo-terminal: the link path is then not used and pty_ stays null, which
// other methods test for. Otherwise pty_ is made first, because line_ only borrows its master
// descriptor.
MzoSimulator::MzoSimulator(Options options) : options_(std::move(options))
{
    if (!options_.device.isEmpty()) {
        line_ = open_serial_device(options_.device);
        return;
    }
#ifdef Q_OS_UNIX
    pty_ = std::make_unique<PseudoTerminal>(options_.link_path);
    line_ = borrow_pseudo_terminal_master(pty_->master_fd(), pty_->slave_path());
#else
    throw std::runtime_error("no pseudo-terminals on this system: give a serial device");
#endif
}

// The worker uses the line and the units, so it must have ended before the members are destroyed.
MzoSimulator::~MzoSimulator()
{
    stop();
}

QString MzoSimulator::port_name() const
{
    if (!options_.device.isEmpty())
        return options_.device;
#ifdef Q_OS_UNIX
    // The link is preferred while it exists; after remove_link() the slave's own path is returned.
    return pty_->link_path().isEmpty() ? pty_->slave_path() : pty_->link_path();
#else
    return {};
#endif
}

QString MzoSimulator::slave_path() const
{
#ifdef Q_OS_UNIX
    if (pty_)
        return pty_->slave_path();
#endif
    return {};
}

void MzoSimulator::remove_link()
{
#ifdef Q_OS_UNIX
    if (pty_)
        pty_->remove_link();
#endif
}

// Does nothing while a worker exists. After stop() it can be called again, since the flag is reset
// before the new thread reads it.
void MzoSimulator::start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable())
        return;
    stopping_ = false;
    thread_ = std::thread([this] { serve(); });
}

void MzoSimulator::stop()
{
    {
        // Setting the flag under the lock keeps a waiter from missing it between its test and its
        // sleep. The lock is released before the join, because the worker needs it to finish.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

// Adding a unit at an address in use replaces it whole, including its read position and faults.
// first_number is the number of log entry 0; later entries count up from it.
void MzoSimulator::add_unit(int address, std::vector<UnitEvent> log, std::int64_t first_number)
{
    if (address < 1 || address > 247)
        throw std::invalid_argument("unit address out of 1..247");
    std::lock_guard<std::mutex> lock(mutex_);
    Unit u;
    u.log = std::move(log);
    u.first_number = first_number;
    units_[address] = std::move(u);
}

// Does not lock: the caller must hold mutex_ and keep it for as long as it uses the reference. An
// unknown address throws, which the public methods pass on.
MzoSimulator::Unit& MzoSimulator::unit(int address)
{
    const auto it = units_.find(address);
    if (it == units_.end())
        throw std::out_of_range("no simulated unit at address " + std::to_string(address));
    return it->second;
}

const MzoSimulator::Unit& MzoSimulator::unit(int address) const
{
    // The lookup changes nothing, so the const version can share it.
    return const_cast<MzoSimulator*>(this)->unit(address);
}

void MzoSimulator::append_event(int address, const UnitEvent& event)
{
    std::lock_guard<std::mutex> lock(mutex_);
    unit(address).log.push_back(event);
}

bool MzoSimulator::has_unit(int address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return units_.count(address) != 0;
}

int MzoSimulator::log_size(int address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(unit(address).log.size());
}

// Records that were sent but not yet acknowledged still count as unread. With 10 entries and a
// packet of 8 sent this stays 10, and drops to 2 at the next read of the count register.
int MzoSimulator::unread_count(int address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Unit& u = unit(address);
    return static_cast<int>(u.log.size() - u.read_pointer);
}

int MzoSimulator::acknowledged_packets(int address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return unit(address).acknowledged;
}

// The read position: it moves on acknowledgement, not on sending, and an initialize request takes
// it back to 0.
int MzoSimulator::delivered_entries(int address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(unit(address).read_pointer);
}

int MzoSimulator::unacknowledged_records(int address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(unit(address).pending_records.value_or(0));
}

void MzoSimulator::set_faults(int address, const UnitFaults& faults)
{
    std::lock_guard<std::mutex> lock(mutex_);
    unit(address).faults = faults;
}

// Changes the faults in one step, without losing countdowns the worker has made in between. The
// callback runs under mutex_, so it must not call the simulator's locking methods, or it
// deadlocks.
void MzoSimulator::update_faults(int address, const std::function<void(UnitFaults&)>& change)
{
    std::lock_guard<std::mutex> lock(mutex_);
    change(unit(address).faults);
}

void MzoSimulator::set_random_faults(int address, std::optional<RandomFaults> faults)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Unit& u = unit(address);
    u.random = std::move(faults);
    // Seed and counters start afresh together, so the same seed and the same requests give the
    // same faults, and max_faults counts from zero again.
    u.engine.seed(u.random ? u.random->seed : 1);
    u.injected = {};
}

InjectedFaults MzoSimulator::injected_faults(int address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return unit(address).injected;
}

UnitFaults MzoSimulator::faults(int address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return unit(address).faults;
}

void MzoSimulator::set_line_faults(const LineFaults& faults)
{
    std::lock_guard<std::mutex> lock(mutex_);
    line_faults_ = faults;
}

LineFaults MzoSimulator::line_faults() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return line_faults_;
}

int MzoSimulator::garbled_replies() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return garbled_;
}

int MzoSimulator::other_master_frames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return other_master_frames_;
}

std::optional<UnitLineSettings> MzoSimulator::line_settings() const
{
#ifdef Q_OS_UNIX
    // The master side of a pseudo-terminal reads the termios its slave was given.
    termios tio{};
    // A real device has no settings to read here; hears() takes the missing value as a match.
    if (!pty_ || tcgetattr(pty_->master_fd(), &tio) != 0)
        return std::nullopt;
    UnitLineSettings settings;
    settings.baud = baud_of(cfgetospeed(&tio));
    switch (tio.c_cflag & CSIZE) {
    case CS5: settings.data_bits = 5; break;
    case CS6: settings.data_bits = 6; break;
    case CS7: settings.data_bits = 7; break;
    default: settings.data_bits = 8; break;
    }
    // Linux's pseudo-terminal driver clears PARENB (and forces 8 bits) on every
    // change; the input parity check that a master switches on with parity
    // (libmodbus does, QSerialPort too) stays, and so does PARODD.
    const bool parity = (tio.c_cflag & PARENB) || (tio.c_iflag & INPCK);
    // The input check reveals parity and PARODD its kind: INPCK without PARODD gives 'E'.
    settings.parity = !parity ? 'N' : (tio.c_cflag & PARODD) ? 'O' : 'E';
    settings.stop_bits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    return settings;
#else
    return std::nullopt;
#endif
}

// A unit set to another speed or format does not understand the request and stays silent. One
// without settings of its own uses the defaults.
bool MzoSimulator::hears(const Unit& u) const
{
    const std::optional<UnitLineSettings> line = line_settings();
    return !line || *line == u.faults.settings.value_or(UnitLineSettings{});
}

void MzoSimulator::talk_as_other_master(Clock::time_point& next)
{
    int every_ms = 0;
    int address = 0;
    {
        // Copied under the lock, then released, because writing to the line can block.
        std::lock_guard<std::mutex> lock(mutex_);
        every_ms = line_faults_.other_master_every_ms;
        address = line_faults_.other_master_unit;
    }
    const auto now = Clock::now();
    if (every_ms <= 0) {
        // While switched off, the due time follows the clock, so the first exchange goes out at
        // once when it is switched on.
        next = now;
        return;
    }
    if (now < next)
        return;
    // Counted from now and not from the missed due time, so a delay does not cause a burst of
    // catch-up frames.
    next = now + std::chrono::milliseconds(every_ms);
    // Its request for two registers at 0, and its unit's answer.
    line_->write(with_crc({std::uint8_t(address), FN_READ_HOLDING_REGISTERS, 0, 0, 0, 2}));
    line_->write(read_registers_reply(address, {0x1234, 0x5678}));
    std::lock_guard<std::mutex> lock(mutex_);
    other_master_frames_ += 2;
}

void MzoSimulator::silent_for_next(int address, int requests, std::optional<int> only_register)
{
    update_faults(address, [&](UnitFaults& f) {
        f.fail_next = requests;
        // Zero makes answer() stay silent instead of sending an exception. Without a register,
        // requests to any register use up the countdown.
        f.fail_exception = 0;
        f.fail_register = only_register;
    });
}

std::vector<RequestRecord> MzoSimulator::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<RequestRecord> MzoSimulator::requests_to(int start_register) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<RequestRecord> selected;
    for (const RequestRecord& request : requests_)
        if (request.start_register == start_register)
            selected.push_back(request);
    return selected;
}

void MzoSimulator::clear_requests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

// Counts all requests logged since the last clear_requests(), not just new ones, and returns false
// on timeout. A request is logged before its reply goes out, so the reply may still be on its way.
bool MzoSimulator::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

// Returns true once the time is reached, at once if it has passed, and false if stop() was called,
// which ends the wait early.
bool MzoSimulator::sleep_until(Clock::time_point until)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return !changed_.wait_until(lock, until, [this] { return stopping_; });
}

void MzoSimulator::serve()
{
    RequestSplitter splitter;
    // Each request is logged before a reply is sought, so unanswered ones appear in the log too.
    const auto handle = [this](const ModbusRequest& request) {
        std::optional<Reply> reply;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            RequestRecord record;
            record.address = request.address;
            record.function = request.function;
            record.start_register = request.start_register;
            record.count = request.count;
            record.time = Clock::now();
            record.request_frame = request.frame;
            requests_.push_back(record);
            // The reference into requests_ holds because the lock is kept and reply_for() adds no
            // entries.
            reply = reply_for(request, requests_.back());
            if (reply) {
                // Replies are counted only while garbling is on: with 3, every third one has its
                // last byte inverted, which breaks the CRC.
                if (line_faults_.garble_every > 0 && ++replies_sent_ % line_faults_.garble_every == 0) {
                    reply->bytes.back() ^= 0xFF;
                    ++garbled_;
                }
                if (line_faults_.swapped_wires)
                    for (std::uint8_t& byte : reply->bytes)
                        byte = static_cast<std::uint8_t>(~byte);
                // Stored after the line faults, so the log shows the bytes as they are sent; a
                // reply cut off by stop() is logged whole.
                requests_.back().reply_frame = reply->bytes;
            }
        }
        // Waiters are woken before the reply is sent, and the lock is free while send() waits.
        changed_.notify_all();
        if (reply)
            send(*reply, request.frame_length);
    };
    auto other_master_next = Clock::now();
    for (;;) {
        bool echo = false;
        int other_master_ms = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                return;
            echo = line_faults_.echo;
            other_master_ms = line_faults_.other_master_every_ms;
        }
        const bool inside_frame = !splitter.empty();
        // Another master talks only between the program's frames, as a
        // master that waits for a quiet line does.
        if (!inside_frame)
            talk_as_other_master(other_master_next);
        // A master that talks more often than the idle wait needs a shorter one: every 5 ms gives
        // a wait of 5, not 20.
        const int poll_ms = other_master_ms > 0 ? std::min(IDLE_POLL_MS, other_master_ms) : IDLE_POLL_MS;
        const Bytes bytes = line_->read(inside_frame ? SILENCE_MS : poll_ms);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            echo = line_faults_.echo;  // as set when the bytes arrived
        }
        // Echoed before the bytes are handled, so the program gets its own request back ahead of
        // the reply.
        if (echo && !bytes.empty())
            line_->write(bytes);
        if (bytes.empty()) {
            if (inside_frame) {
                // A pause in the middle of a frame ends it; what was collected may still make a
                // request.
                if (auto request = splitter.on_silence())
                    handle(*request);
            }
            continue;
        }
        splitter.feed(bytes.data(), bytes.size());
        // One read can bring several requests; they are answered in order.
        while (auto request = splitter.next())
            handle(*request);
    }
}

// Leaves the read position alone, so asking again without a count read in between sends the same
// entries. An empty log still sets pending_records, to 0, and the packet holds only the sequence
// value and padding.
std::vector<std::uint16_t> MzoSimulator::packet_values(Unit& u, int registers)
{
    const std::size_t unread = u.log.size() - u.read_pointer;
    const std::size_t count = std::min<std::size_t>(records_capacity(registers), unread);
    std::vector<Record> records;
    for (std::size_t i = u.read_pointer; i < u.read_pointer + count; ++i) {
        UnitEvent event = u.log[i];
        // Only the copy is changed; 60 fits the six-bit field and reaches the program as it is.
        if (u.faults.impossible_date_at && static_cast<std::size_t>(*u.faults.impossible_date_at) == i)
            event.date.second = 60;
        records.push_back(encode_record(event));
    }
    u.pending_records = count;
    // The number of the first entry in the packet: first number 100 and read position 8 give 108.
    // encode_packet() keeps the low 16 bits.
    const auto sequence = static_cast<std::uint32_t>(u.first_number + static_cast<std::int64_t>(u.read_pointer));
    return encode_packet(sequence, records, registers);
}

std::optional<MzoSimulator::Reply> MzoSimulator::reply_for(const ModbusRequest& r, RequestRecord& record)
{
    const auto it = units_.find(r.address);
    if (it == units_.end())
        return std::nullopt;
    Unit& u = it->second;
    // Tested before the draw, so requests the unit does not hear leave the random sequence
    // untouched.
    if (line_faults_.silent || !hears(u))
        return std::nullopt;
    const std::optional<FaultKind> fault = draw_fault(u);
    record.random_fault = fault;
    // Lost or refused requests leave the unit as it was.
    if (fault == FaultKind::no_reply)
        return std::nullopt;
    if (fault == FaultKind::exception)
        return Reply{exception_reply(r.address, r.function, EXCEPTION_SERVER_DEVICE_BUSY), 0};
    std::optional<Reply> reply = answer(u, r);
    // The unit has already acted on the request here. A count read whose reply is then damaged has
    // still acknowledged the packet.
    if (reply && fault)
        record.random_delay_ms = apply_fault(u, *fault, *reply);
    return reply;
}

std::optional<FaultKind> MzoSimulator::draw_fault(Unit& u)
{
    if (!u.random || u.random->kinds.empty())
        return std::nullopt;
    const RandomFaults& random = *u.random;
    // Plain modulo draws: the standard distributions differ between libraries.
    const bool faulty = u.engine() % 1000 < static_cast<std::uint32_t>(std::max(0, random.per_mille));
    const FaultKind kind = random.kinds[u.engine() % random.kinds.size()];
    // A negative max_faults means no limit.
    if (!faulty || (random.max_faults >= 0 && u.injected.total() >= random.max_faults))
        return std::nullopt;
    switch (kind) {
    case FaultKind::no_reply: ++u.injected.no_reply; break;
    case FaultKind::exception: ++u.injected.exception; break;
    case FaultKind::bad_crc: ++u.injected.bad_crc; break;
    case FaultKind::delayed: ++u.injected.delayed; break;
    case FaultKind::short_reply: ++u.injected.short_reply; break;
    case FaultKind::cut_reply: ++u.injected.cut_reply; break;
    }
    return kind;
}

// Damages a finished reply in place and returns the random delay in milliseconds, or 0 for other
// kinds.
int MzoSimulator::apply_fault(Unit& u, FaultKind fault, Reply& reply)
{
    Bytes& bytes = reply.bytes;
    // Needs a reply of at least two bytes, or the modulo divides by zero. Seven bytes are cut to
    // between 1 and 6.
    const auto cut = [&] {
        // At least one byte goes out and at least one is missing.
        bytes.resize(1 + u.engine() % (bytes.size() - 1));
    };
    switch (fault) {
    case FaultKind::bad_crc:
        bytes.back() ^= 0xFF;
        break;
    case FaultKind::delayed: {
        const int low = u.random->min_delay_ms;
        const int span = std::max(0, u.random->max_delay_ms - low);
        // Both ends are included: 100 to 300 gives a span of 200 and delays from 100 to 300. A
        // maximum below the minimum gives the minimum.
        const int delay = low + static_cast<int>(u.engine() % static_cast<std::uint32_t>(span + 1));
        reply.delay_ms += delay;
        if (delay > MASTER_REPLY_TIMEOUT_MS)
            ++u.injected.late;
        return delay;
    }
    case FaultKind::short_reply:
        // Exception and write replies carry another function code and are cut instead. A reply
        // with one register can only shrink to none.
        if (bytes.size() >= 5 && bytes[1] == FN_READ_HOLDING_REGISTERS && bytes[2] >= 2) {
            // A well-formed reply with fewer registers: 0 .. all but one.
            const std::size_t registers = bytes[2] / 2;
            const std::size_t kept = u.engine() % registers;
            const std::vector<std::uint16_t> values = read_values(bytes, kept);
            bytes = read_registers_reply(bytes[0], values);
        } else {
            cut();
        }
        break;
    case FaultKind::cut_reply:
        cut();
        break;
    // reply_for() deals with these two before a reply exists.
    case FaultKind::no_reply:
    case FaultKind::exception:
        break;
    }
    return 0;
}

// Faults are tried in a fixed order: the next requests, then acknowledgements, then lasting
// silence or exceptions. They return before the request is carried out, so a failed count read
// does not move the read position.
std::optional<MzoSimulator::Reply> MzoSimulator::answer(Unit& u, const ModbusRequest& r)
{
    UnitFaults& f = u.faults;
    const auto finish = [&f, &r](Bytes bytes) {
        if (f.reply_as_address) {
            // Takes off the two CRC bytes and computes them anew, so the reply is valid but comes
            // from another address. Corrupting the CRC must come after this, or it would be
            // repaired.
            bytes.resize(bytes.size() - 2);
            bytes[0] = static_cast<std::uint8_t>(*f.reply_as_address);
            bytes = with_crc(std::move(bytes));
        }
        if (f.corrupt_crc)
            bytes.back() ^= 0xFF;
        int delay = f.reply_delay_ms;
        if (f.delay_next > 0 && (!f.delay_register || *f.delay_register == r.start_register)) {
            --f.delay_next;
            delay += f.delay_next_ms;
        }
        return std::optional<Reply>(Reply{std::move(bytes), delay});
    };
    // Exceptions go through finish() too, so they get the same delay, address and CRC faults.
    const auto exception = [&](int code) { return finish(exception_reply(r.address, r.function, code)); };

    if (f.fail_next > 0 && (!f.fail_register || *f.fail_register == r.start_register)) {
        --f.fail_next;
        if (f.fail_exception == 0)
            return std::nullopt;
        return exception(f.fail_exception);
    }
    const bool count_read = r.function == FN_READ_HOLDING_REGISTERS && r.start_register == COUNT_REGISTER;
    // Any other request that gets this far ends a series of failed acknowledgements.
    if (!count_read)
        u.failing_acknowledgement = false;
    // A count read acknowledges only if a packet is pending. The flag keeps the series going once
    // the packet is forgotten: with 2 failures, the first read drops the packet, the second fails
    // by the flag alone, and the third is answered with the entries still unread.
    if (f.fail_acknowledgements > 0 && count_read && (u.pending_records || u.failing_acknowledgement)) {
        --f.fail_acknowledgements;
        if (f.forget_unacknowledged_packet)
            u.pending_records.reset();
        u.failing_acknowledgement = f.fail_acknowledgements > 0;
        if (f.acknowledgement_exception == 0)
            return std::nullopt;
        return exception(f.acknowledgement_exception);
    }
    // With 2 packets allowed, the count read that would acknowledge the second is already met with
    // silence.
    if (f.silent || (f.packets_before_silence && *f.packets_before_silence <= 0))
        return std::nullopt;
    if (f.exception_code != 0)
        return exception(f.exception_code);

    if (r.function == FN_READ_HOLDING_REGISTERS) {
        if (r.count < 1 || r.count > MAX_READ_COUNT)
            return exception(EXCEPTION_ILLEGAL_DATA_VALUE);
        if (r.start_register == UNIT_TYPE_REGISTER && r.count == 1) {
            std::uint16_t type = MZO_UNIT_TYPE;
            if (f.wrong_type_reads > 0) {
                --f.wrong_type_reads;
                type = f.wrong_type_value;
            }
            return finish(read_registers_reply(r.address, {type}));
        }
        if (r.start_register == COUNT_REGISTER && r.count == 1) {
            // Reading the count confirms the last packet. With 10 entries and 8 pending, the
            // position moves from 0 to 8 and the answer is 2; a repeated read finds nothing
            // pending and answers 2 again.
            if (u.pending_records) {
                u.read_pointer += *u.pending_records;
                u.pending_records.reset();
                ++u.acknowledged;
            }
            // The count has to fit one register, so 70000 unread entries are reported as 65535.
            const std::size_t unread = std::min<std::size_t>(u.log.size() - u.read_pointer, 0xFFFF);
            return finish(read_registers_reply(r.address, {static_cast<std::uint16_t>(unread)}));
        }
        if (r.start_register == PACKET_REGISTER) {
            // Fewer registers could not hold the sequence value and one whole record.
            if (r.count < MIN_PACKET_REGISTERS)
                return exception(EXCEPTION_ILLEGAL_DATA_VALUE);
            std::vector<std::uint16_t> values = packet_values(u, r.count);
            if (f.packets_before_silence)
                --*f.packets_before_silence;
            if (f.short_packet_by > 0)
                values.resize(static_cast<std::size_t>(std::max(1, r.count - f.short_packet_by)));
            return finish(read_registers_reply(r.address, values));
        }
        return exception(EXCEPTION_ILLEGAL_DATA_ADDRESS);
    }
    if (r.function == FN_WRITE_MULTIPLE_REGISTERS) {
        if (!r.values_match_count || r.count < 1 || r.count > MAX_WRITE_COUNT)
            return exception(EXCEPTION_ILLEGAL_DATA_VALUE);
        if (r.start_register == INITIALIZE_REGISTER && r.count == 1) {
            if (r.values[0] != 1)
                return exception(EXCEPTION_ILLEGAL_DATA_VALUE);
            // The whole log becomes unread again. The pending packet must go as well, or the next
            // count read would skip that many entries.
            u.read_pointer = 0;
            u.pending_records.reset();
            return finish(write_registers_reply(r.address, r.start_register, r.count));
        }
        return exception(EXCEPTION_ILLEGAL_DATA_ADDRESS);
    }
    return exception(EXCEPTION_ILLEGAL_FUNCTION);
}

void MzoSimulator::send(const Reply& reply, std::size_t request_length)
{
    auto at = Clock::now();
    if (options_.pace)
        at += BYTE_TIME * static_cast<int>(request_length);
    at += std::chrono::milliseconds(reply.delay_ms);
    // Requests are not read during this wait. A stop drops the reply.
    if (!sleep_until(at))
        return;
    if (!options_.pace) {
        line_->write(reply.bytes);
        return;
    }
    const auto begin = Clock::now();
    for (std::size_t i = 0; i < reply.bytes.size(); ++i) {
        // Each byte is timed from the start of the reply and not from the byte before, so late
        // wake-ups do not add up.
        if (!sleep_until(begin + BYTE_TIME * static_cast<int>(i)))
            return;
        line_->write({reply.bytes[i]});
    }
}
