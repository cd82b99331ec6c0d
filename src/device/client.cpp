#include "device/client.h"

#include "device/line_traffic.h"
#include "device/modbus_crc.h"
#include "device/ports.h"

#include <QByteArray>
#include <QDateTime>

#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include "device/port_lock.h"

#include <QLockFile>

#include <sys/ioctl.h>
#endif

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

QString serial_settings_text(const SerialSettings& settings)
{
    return QStringLiteral("%1 %2%3%4").arg(settings.baud).arg(settings.data_bits).arg(QLatin1Char(settings.parity))
        .arg(settings.stop_bits);
}

LineQuality& LineQuality::operator+=(const LineQuality& more)
{
    requests += more.requests;
    no_reply += more.no_reply;
    bad_crc += more.bad_crc;
    exception += more.exception;
    other += more.other;
    slowest_reply_us = std::max(slowest_reply_us, more.slowest_reply_us);
    return *this;
}

QString modbus_exception_meaning(int code)
{
    switch (code) {
    case 1: return QStringLiteral("функция не поддерживается");
    case 2: return QStringLiteral("недопустимый адрес регистра");
    case 3: return QStringLiteral("недопустимое значение в запросе");
    case 4: return QStringLiteral("сбой устройства");
    case 5: return QStringLiteral("запрос принят, выполняется");
    case 6: return QStringLiteral("устройство занято");
    case 7: return QStringLiteral("запрос не может быть выполнен");
    case 8: return QStringLiteral("ошибка чётности памяти");
    case 10: return QStringLiteral("шлюз: путь недоступен");
    case 11: return QStringLiteral("шлюз: устройство не отвечает");
    default: return QString();
    }
}

namespace {

struct ContextDeleter {
    void operator()(modbus_t* ctx) const
    {
        modbus_close(ctx);
        modbus_free(ctx);
    }
};
using ContextPtr = std::unique_ptr<modbus_t, ContextDeleter>;

QString libmodbus_error_text(int error_number)
{
    return QString::fromLocal8Bit(modbus_strerror(error_number));
}

#ifdef Q_OS_WIN
// libmodbus leaves errno alone when Windows refuses to open the port.
QString windows_error_text(DWORD error_code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error_code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text = length ? QString::fromWCharArray(buffer, int(length)).trimmed()
                          : QStringLiteral("Windows error %1").arg(error_code);
    LocalFree(buffer);
    return text;
}
#endif

[[noreturn]] void throw_modbus_error(const QString& text)
{
    throw ModbusError(text.toStdString());
}

// What a failed request left behind, taken before anything else can change it.
struct RequestFailure {
    int error_number = 0;
#ifdef Q_OS_WIN
    DWORD windows_error = 0;
#endif
};

void reset_request_failure()
{
    errno = 0;
#ifdef Q_OS_WIN
    SetLastError(0);
#endif
}

RequestFailure last_request_failure()
{
    RequestFailure failure;
    failure.error_number = errno;
#ifdef Q_OS_WIN
    failure.windows_error = GetLastError();
#endif
    return failure;
}

// How many bytes libmodbus takes in for a reply that begins with these bytes
// (unit id, function, and for reads the byte count): it reads a frame by its
// function's layout, so this is what the line delivered of a whole frame.
int frame_length_by_header(const std::uint8_t* reply)
{
    const int function = reply[1];
    if (function >= 0x80)
        return 5;
    switch (function) {
    case 5: case 6: case 15: case 16: return 8;
    case 22: return 10;
    case 1: case 2: case 3: case 4: case 17: case 23: return std::min(5 + reply[2], MODBUS_RTU_MAX_ADU_LENGTH);
    default: return 5;
    }
}

// libmodbus' own checks of a reply to one of its requests, on a whole frame
// with a good CRC: 0, or the error number libmodbus would set.
int reply_error_number(const std::uint8_t* request, const std::uint8_t* reply, int length, int expected_length)
{
    if (reply[0] != request[0])
        return EMBBADSLAVE;
    const int function = reply[1];
    if (function >= 0x80) {
        if (length != 5 || function - 0x80 != request[1])
            return EMBBADEXC;
        const int code = reply[2];
        return code > 0 && code < MODBUS_EXCEPTION_MAX ? MODBUS_ENOBASE + code : EMBBADEXC;
    }
    if (function != request[1] || length != expected_length)
        return EMBBADDATA;
    // A write's reply repeats the register count.
    if (function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS && std::memcmp(reply + 4, request + 4, 2) != 0)
        return EMBBADDATA;
    return 0;
}

ExchangeOutcome outcome_of(int error_number)
{
    if (error_number == 0)
        return ExchangeOutcome::reply;
    if (error_number == ETIMEDOUT)
        return ExchangeOutcome::no_reply;
    if (error_number == EMBBADCRC)
        return ExchangeOutcome::bad_crc;
    if (error_number == EMBBADSLAVE)
        return ExchangeOutcome::other_unit;
    if (error_number > MODBUS_ENOBASE && error_number < MODBUS_ENOBASE + MODBUS_EXCEPTION_MAX)
        return ExchangeOutcome::exception;
    if (error_number >= MODBUS_ENOBASE)
        return ExchangeOutcome::bad_reply;
    return ExchangeOutcome::line_failure;
}

// The cause in words for the log and the results: what an engineer checks
// differs for each (power and wiring, termination, the unit's settings,
// another device at the address).
QString reply_fault_text(ExchangeOutcome outcome, int error_number, int other_unit,
                         std::chrono::milliseconds timeout)
{
    const int code = error_number - MODBUS_ENOBASE;
    switch (outcome) {
    case ExchangeOutcome::no_reply: return QStringLiteral("нет ответа за %1 мс").arg(timeout.count());
    case ExchangeOutcome::bad_crc: return QStringLiteral("ответ с неверной контрольной суммой (CRC)");
    case ExchangeOutcome::exception: {
        const QString meaning = modbus_exception_meaning(code);
        return meaning.isEmpty() ? QStringLiteral("исключение Modbus %1").arg(code)
                                 : QStringLiteral("исключение Modbus %1 (%2)").arg(code).arg(meaning);
    }
    case ExchangeOutcome::other_unit: return QStringLiteral("ответ от другого адреса (%1)").arg(other_unit);
    default: return QStringLiteral("ответ неверной длины или не на этот запрос");
    }
}

// libmodbus reports a reply timeout as ETIMEDOUT and everything it finds wrong
// in a reply (an exception code, a bad CRC, a wrong length or unit) as a code
// from MODBUS_ENOBASE on. Any other error number means the line itself failed.
[[noreturn]] void throw_request_error(const RequestFailure& failure, int other_unit,
                                      std::chrono::milliseconds timeout)
{
    const int error_number = failure.error_number;
#ifdef Q_OS_WIN
    // libmodbus leaves errno alone when Windows fails to write the port.
    if (error_number == 0 && failure.windows_error != 0)
        throw_modbus_error(windows_error_text(failure.windows_error));
#endif
    const QString text = libmodbus_error_text(error_number);
    const ExchangeOutcome outcome = outcome_of(error_number);
    if (outcome == ExchangeOutcome::line_failure)
        throw_modbus_error(text);
    const int code = outcome == ExchangeOutcome::exception ? error_number - MODBUS_ENOBASE : 0;
    throw ModbusReplyError(outcome, code,
                           reply_fault_text(outcome, error_number, other_unit, timeout) + QStringLiteral(" (") +
                               text + QLatin1Char(')'));
}

// RTU frames carry no transaction id, so whatever is waiting on the line
// before a request goes out can only be a reply to an earlier one (late after
// its timeout, or the rest of a broken one) and would be read as this
// request's answer whenever unit, function and length happen to fit. Dropping
// it right before every request, rather than only after a failure, also
// catches a late reply that arrives during the pause before the next attempt.
void drop_stale_input(modbus_t* ctx)
{
    modbus_flush(ctx);
}

// libmodbus fills a receive buffer from its start and tells no count when a
// read times out part-way; a buffer filled with this pattern beforehand
// shows where the line's bytes end (a received byte that happens to equal
// the pattern at its place, at the very end, is missed).
constexpr std::uint8_t fill_byte(int i)
{
    return std::uint8_t(i * 0x9D + 0x5B);
}

void fill_with_pattern(std::uint8_t* buffer)
{
    for (int i = 0; i < MODBUS_RTU_MAX_ADU_LENGTH; ++i)
        buffer[i] = fill_byte(i);
}

// What a listening's bytes were, as the traffic ring names a reply: none, a
// frame of the unit asked (valid, an exception, or with a bad CRC), or other bytes.
ExchangeOutcome heard_outcome(const QByteArray& heard, int unit)
{
    if (heard.isEmpty())
        return ExchangeOutcome::no_reply;
    if (heard.size() < 4 || std::uint8_t(heard[0]) != unit)
        return ExchangeOutcome::bad_reply;
    std::uint8_t header[3] = {std::uint8_t(heard[0]), std::uint8_t(heard[1]), std::uint8_t(heard[2])};
    const int length = frame_length_by_header(header);
    if (heard.size() < length)
        return ExchangeOutcome::bad_reply;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(heard.constData());
    const std::uint16_t crc = modbus_crc16(bytes, length - 2);
    if (bytes[length - 2] != (crc & 0xFF) || bytes[length - 1] != (crc >> 8))
        return ExchangeOutcome::bad_crc;
    return bytes[1] >= 0x80 ? ExchangeOutcome::exception : ExchangeOutcome::reply;
}

int bytes_before_pattern(const std::uint8_t* buffer)
{
    int end = MODBUS_RTU_MAX_ADU_LENGTH;
    while (end > 0 && buffer[end - 1] == fill_byte(end - 1))
        --end;
    return end;
}

}  // namespace

struct ModbusClient::Impl {
    // Exists only while the port is open.
    ContextPtr ctx;
#ifdef Q_OS_UNIX
    // Held while the port is open: QSerialPort honours it, also for root,
    // for whom the exclusive-open flag of the terminal does not count.
    std::unique_ptr<QLockFile> lock;
#endif

    modbus_t* open_context() const
    {
        if (!ctx)
            throw_modbus_error(libmodbus_error_text(EBADF));
        return ctx.get();
    }
};

ModbusClient::ModbusClient(const QString& port, const SerialSettings& settings)
    : impl_(std::make_unique<Impl>()), port_(port), settings_(settings)
{
}

ModbusClient::~ModbusClient()
{
    close();
}

void ModbusClient::open()
{
    if (impl_->ctx)
        return;
#ifdef Q_OS_UNIX
    const QString lock_path = serial_port_lock_file_path(port_system_location(port_));
    std::unique_ptr<QLockFile> lock;
    if (!lock_path.isEmpty()) {
        lock = std::make_unique<QLockFile>(lock_path);
        if (!lock->tryLock(0)) {
            if (lock->error() == QLockFile::LockFailedError)
                throw_modbus_error(libmodbus_error_text(EBUSY));
            lock.reset();  // no usable lock directory: open without the lock
        }
    }
#endif
    const QByteArray device = port_system_location(port_).toLocal8Bit();
    ContextPtr ctx(modbus_new_rtu(device.constData(), settings_.baud, settings_.parity, settings_.data_bits,
                                  settings_.stop_bits));
    if (!ctx)
        throw_modbus_error(libmodbus_error_text(errno));
    modbus_set_error_recovery(ctx.get(), MODBUS_ERROR_RECOVERY_NONE);

    errno = 0;
#ifdef Q_OS_WIN
    SetLastError(0);
#endif
    if (modbus_connect(ctx.get()) == -1) {
#ifdef Q_OS_WIN
        const DWORD windows_error = GetLastError();
        if (errno == 0 && windows_error != 0)
            throw_modbus_error(windows_error_text(windows_error));
#endif
        throw_modbus_error(libmodbus_error_text(errno));
    }
#if defined(Q_OS_UNIX) && defined(TIOCEXCL)
    // Other programs' opens of the terminal then fail too (except root's).
    ::ioctl(modbus_get_socket(ctx.get()), TIOCEXCL);
#endif
    impl_->ctx = std::move(ctx);
#ifdef Q_OS_UNIX
    impl_->lock = std::move(lock);
#endif
    apply_reply_timeout();
}

void ModbusClient::set_reply_timeout(std::chrono::milliseconds timeout)
{
    reply_timeout_ = timeout;
    if (impl_->ctx)
        apply_reply_timeout();
}

void ModbusClient::apply_reply_timeout()
{
    const auto ms = static_cast<std::uint32_t>(reply_timeout_.count());
    modbus_set_response_timeout(impl_->ctx.get(), ms / 1000, (ms % 1000) * 1000);
}

QVector<quint16> ModbusClient::read_holding_registers(int start_register, int count, int unit_id)
{
    if (count < 1 || count > MODBUS_MAX_READ_REGISTERS)
        throw std::invalid_argument("register count outside 1..125");
    const std::uint8_t request[] = {
        std::uint8_t(unit_id), MODBUS_FC_READ_HOLDING_REGISTERS, std::uint8_t(start_register >> 8),
        std::uint8_t(start_register), std::uint8_t(count >> 8), std::uint8_t(count)};
    std::uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
    exchange(request, int(sizeof request), 5 + 2 * count, reply);
    QVector<quint16> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = quint16(reply[3 + 2 * i] << 8 | reply[4 + 2 * i]);
    return values;
}

void ModbusClient::write_registers(int start_register, const QVector<quint16>& values, int unit_id)
{
    if (values.isEmpty() || values.size() > MODBUS_MAX_WRITE_REGISTERS)
        throw std::invalid_argument("register count outside 1..123");
    const int count = values.size();
    std::uint8_t request[7 + 2 * MODBUS_MAX_WRITE_REGISTERS] = {
        std::uint8_t(unit_id), MODBUS_FC_WRITE_MULTIPLE_REGISTERS, std::uint8_t(start_register >> 8),
        std::uint8_t(start_register), std::uint8_t(count >> 8), std::uint8_t(count), std::uint8_t(2 * count)};
    for (int i = 0; i < count; ++i) {
        request[7 + 2 * i] = std::uint8_t(values[i] >> 8);
        request[8 + 2 * i] = std::uint8_t(values[i]);
    }
    std::uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
    exchange(request, 7 + 2 * count, 8, reply);
}

// The request goes out through libmodbus' raw interface and its reply comes
// back as the line delivered it, so that the ring sees the very bytes; the
// checks libmodbus makes of its own requests' replies follow here.
int ModbusClient::exchange(const std::uint8_t* request, int request_length, int expected_length,
                           std::uint8_t* reply)
{
    modbus_t* ctx = impl_->open_context();
    if (modbus_set_slave(ctx, request[0]) == -1)
        throw_modbus_error(libmodbus_error_text(errno));
    drop_stale_input(ctx);

    // Nothing of the record is made without a ring.
    std::optional<LineExchange> record;
    if (traffic_) {
        record.emplace();
        record->sent_at_ms = QDateTime::currentMSecsSinceEpoch();
        record->unit = request[0];
        record->function = request[1];
        record->start_register = request[2] << 8 | request[3];
        record->register_count = request[4] << 8 | request[5];
        std::memcpy(record->request.data(), request, std::size_t(request_length));
        const std::uint16_t crc = modbus_crc16(request, request_length);
        record->request[std::size_t(request_length)] = std::uint8_t(crc);
        record->request[std::size_t(request_length) + 1] = std::uint8_t(crc >> 8);
        record->request_length = request_length + 2;
    }
    const auto started = std::chrono::steady_clock::now();

    reset_request_failure();
    int length = -1;
    int error_number = 0;
    bool failed = false;
    RequestFailure failure;
    if (modbus_send_raw_request(ctx, request, request_length) == -1) {
        failed = true;
        failure = last_request_failure();
        error_number = failure.error_number;
        length = 0;
    } else {
        // The frame's start stays in place of a failed read's when nothing came.
        reply[0] = reply[1] = reply[2] = 0;
        length = modbus_receive_confirmation(ctx, reply);
        if (length == -1) {
            failed = true;
            failure = last_request_failure();
            error_number = failure.error_number;
            // A frame with a bad CRC was read whole; a read cut at its byte
            // count ("too many data") had its header.
            if (error_number == EMBBADCRC)
                length = frame_length_by_header(reply);
            else if (error_number == EMBBADDATA)
                length = 3;
            else
                length = 0;
        } else {
            // libmodbus does not check the CRC of a frame from another unit
            // and gives 0 for it.
            if (length == 0)
                length = frame_length_by_header(reply);
            error_number = reply_error_number(request, reply, length, expected_length);
            failure.error_number = error_number;
            failed = error_number != 0;
        }
    }

    const std::int64_t reply_time_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    const ExchangeOutcome outcome = failed && error_number == 0 ? ExchangeOutcome::line_failure : outcome_of(error_number);
    ++quality_.requests;
    switch (outcome) {
    case ExchangeOutcome::reply:
        ++framed_replies_;
        quality_.slowest_reply_us = std::max<qint64>(quality_.slowest_reply_us, reply_time_us);
        break;
    case ExchangeOutcome::exception: ++framed_replies_; ++quality_.exception; break;
    case ExchangeOutcome::no_reply: ++quality_.no_reply; break;
    case ExchangeOutcome::bad_crc: ++quality_.bad_crc; break;
    default: ++quality_.other; break;
    }
    if (record) {
        record->reply_time_us = reply_time_us;
        record->outcome = outcome;
        if (record->outcome == ExchangeOutcome::exception)
            record->modbus_exception = error_number - MODBUS_ENOBASE;
        record->reply_length = std::max(length, 0);
        std::memcpy(record->reply.data(), reply, std::size_t(record->reply_length));
        traffic_->record(*record);
    }
    if (failed)
        throw_request_error(failure, reply[0], reply_timeout_);
    return length;
}

QByteArray ModbusClient::ask_and_listen(int unit_id, std::chrono::milliseconds span, QByteArray& request)
{
    modbus_t* ctx = impl_->open_context();
    if (modbus_set_slave(ctx, unit_id) == -1)
        throw_modbus_error(libmodbus_error_text(errno));
    drop_stale_input(ctx);
    const std::uint8_t bytes[] = {std::uint8_t(unit_id), MODBUS_FC_READ_HOLDING_REGISTERS, 976 >> 8, 976 & 0xFF, 0, 1};
    const qint64 sent_at = QDateTime::currentMSecsSinceEpoch();
    const auto started = std::chrono::steady_clock::now();
    if (modbus_send_raw_request(ctx, bytes, int(sizeof bytes)) == -1)
        throw_modbus_error(libmodbus_error_text(errno));
    request = QByteArray(reinterpret_cast<const char*>(bytes), int(sizeof bytes));
    const std::uint16_t crc = modbus_crc16(bytes, int(sizeof bytes));
    request.append(char(crc & 0xFF)).append(char(crc >> 8));
    const QByteArray heard = listen(span);
    if (traffic_) {
        LineExchange record;
        record.sent_at_ms = sent_at;
        record.reply_time_us =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
        record.unit = unit_id;
        record.function = MODBUS_FC_READ_HOLDING_REGISTERS;
        record.start_register = 976;
        record.register_count = 1;
        record.outcome = heard_outcome(heard, unit_id);
        record.request_length = request.size();
        std::memcpy(record.request.data(), request.constData(), std::size_t(request.size()));
        record.reply_length = std::min(int(heard.size()), MAX_FRAME_BYTES);
        std::memcpy(record.reply.data(), heard.constData(), std::size_t(record.reply_length));
        traffic_->record(record);
    }
    return heard;
}

// libmodbus has no raw read: its reply reader is used frame after frame, and
// each read's bytes are taken as far as it got (a whole frame by its header,
// a header cut at an impossible length, or, on a time-out, up to the
// pattern). libmodbus recovers nothing here (no flush), so the bytes follow
// each other as the line delivered them.
QByteArray ModbusClient::listen(std::chrono::milliseconds span)
{
    modbus_t* ctx = impl_->open_context();
    std::uint32_t byte_s = 0, byte_us = 0;
    modbus_get_byte_timeout(ctx, &byte_s, &byte_us);
    // A frame's bytes follow each other within a few characters' time.
    modbus_set_byte_timeout(ctx, 0, 20000);
    QByteArray heard;
    const auto until = std::chrono::steady_clock::now() + span;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        modbus_set_response_timeout(ctx, std::uint32_t(left.count() / 1000000), std::uint32_t(left.count() % 1000000));
        std::uint8_t buffer[MODBUS_RTU_MAX_ADU_LENGTH];
        fill_with_pattern(buffer);
        errno = 0;
        const int length = modbus_receive_confirmation(ctx, buffer);
        const int error_number = errno;
        int got = 0;
        if (length > 0)
            got = length;
        else if (length == 0 || error_number == EMBBADCRC)
            got = frame_length_by_header(buffer);  // another unit's frame (unchecked), or a bad CRC: read whole
        else if (error_number == EMBBADDATA)
            got = 3;  // a read's header with an impossible byte count
        else if (error_number == ETIMEDOUT)
            got = bytes_before_pattern(buffer);
        else
            break;  // the port failed: what was heard stands
        heard.append(reinterpret_cast<const char*>(buffer), got);
        if (error_number == ETIMEDOUT && got == 0)
            break;
    }
    modbus_set_byte_timeout(ctx, byte_s, byte_us);
    apply_reply_timeout();
    return heard;
}

void ModbusClient::close()
{
    if (!impl_->ctx)
        return;
#if defined(Q_OS_UNIX) && defined(TIOCNXCL)
    ::ioctl(modbus_get_socket(impl_->ctx.get()), TIOCNXCL);
#endif
    impl_->ctx.reset();
#ifdef Q_OS_UNIX
    impl_->lock.reset();
#endif
}

std::unique_ptr<ModbusClient> get_client(const QString& port)
{
    return std::make_unique<ModbusClient>(port);
}
