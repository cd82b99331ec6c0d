#include "device/client.h"

#include "device/ports.h"

#include <QByteArray>

#include <modbus.h>

#include <cerrno>
#include <cstdint>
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

// libmodbus reports a reply timeout as ETIMEDOUT and everything it finds wrong
// in a reply (an exception code, a bad CRC, a wrong length or unit) as a code
// from MODBUS_ENOBASE on. Any other error number means the line itself failed.
[[noreturn]] void throw_request_error(const RequestFailure& failure)
{
    const int error_number = failure.error_number;
#ifdef Q_OS_WIN
    // libmodbus leaves errno alone when Windows fails to write the port.
    if (error_number == 0 && failure.windows_error != 0)
        throw_modbus_error(windows_error_text(failure.windows_error));
#endif
    const QString text = libmodbus_error_text(error_number);
    if (error_number == ETIMEDOUT || error_number >= MODBUS_ENOBASE)
        throw ModbusReplyError(text.toStdString());
    throw_modbus_error(text);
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

ModbusClient::ModbusClient(const QString& port) : impl_(std::make_unique<Impl>()), port_(port) {}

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
    ContextPtr ctx(modbus_new_rtu(device.constData(), MODBUS_BAUD_RATE, MODBUS_PARITY,
                                  MODBUS_DATA_BITS, MODBUS_STOP_BITS));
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

QVector<quint16> ModbusClient::read_holding_registers(int address, int count, int unit_id)
{
    if (count < 1 || count > MODBUS_MAX_READ_REGISTERS)
        throw std::invalid_argument("register count outside 1..125");
    modbus_t* ctx = impl_->open_context();
    if (modbus_set_slave(ctx, unit_id) == -1)
        throw_modbus_error(libmodbus_error_text(errno));
    QVector<quint16> values(count);
    drop_stale_input(ctx);
    reset_request_failure();
    const int read = modbus_read_registers(ctx, address, count, values.data());
    if (read == -1)
        throw_request_error(last_request_failure());
    values.resize(read);
    return values;
}

void ModbusClient::write_registers(int address, const QVector<quint16>& values, int unit_id)
{
    if (values.isEmpty() || values.size() > MODBUS_MAX_WRITE_REGISTERS)
        throw std::invalid_argument("register count outside 1..123");
    modbus_t* ctx = impl_->open_context();
    if (modbus_set_slave(ctx, unit_id) == -1)
        throw_modbus_error(libmodbus_error_text(errno));
    drop_stale_input(ctx);
    reset_request_failure();
    if (modbus_write_registers(ctx, address, values.size(), values.constData()) == -1)
        throw_request_error(last_request_failure());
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
