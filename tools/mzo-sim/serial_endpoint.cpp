/*
 * Gives the simulator one read and write interface over a Unix descriptor or a Windows COM handle.
 * Reads wait for a limited time and return whatever has arrived, without regard to frame borders.
 * On a pseudo-terminal the Unix endpoint also follows whether the slave side is open, so that
 * replies are dropped or flushed when the program has closed its port. A borrowed descriptor stays
 * open when its endpoint is destroyed; one opened here is closed with it.
 */
#include "serial_endpoint.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#ifdef Q_OS_UNIX
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_UNIX

class DescriptorEndpoint : public SerialEndpoint {
public:
    DescriptorEndpoint(int fd, bool owned, QString slave_path = {})
        : fd_(fd), owned_(owned), slave_path_(std::move(slave_path))
    {
    }
    ~DescriptorEndpoint() override
    {
        if (owned_)
            ::close(fd_);
    }

    Bytes read(int timeout_ms) override
    {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout_ms);
        // A quiet wait proves that a slave is open, just as received bytes do. The flag arms one
        // flush for the next hang-up.
        if (ready == 0)
            peer_seen_ = true;  // a master with no slave open would report a hang-up at once
        if (ready <= 0)
            return {};
        // Checked before the hang-up, so bytes still waiting are read even when both flags are
        // set.
        if (p.revents & POLLIN) {
            Bytes bytes(512);
            const ssize_t n = ::read(fd_, bytes.data(), bytes.size());
            if (n > 0) {
                peer_seen_ = true;
                bytes.resize(static_cast<std::size_t>(n));
                return bytes;
            }
        }
        if (p.revents & (POLLHUP | POLLERR)) {
            // No slave open: nothing to read; do not spin.
            if (peer_seen_)
                discard_unread_replies();
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
        }
        return {};
    }

    void write(const Bytes& bytes) override
    {
        if (peer_gone())
            return;  // a closed port receives nothing, as on a real line
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{fd_, POLLOUT, 0};
                // The output buffer is full or the call was interrupted: wait up to 100 ms for
                // room, then drop the rest so that the serving thread does not hang.
                if (::poll(&p, 1, 100) <= 0)
                    return;  // nobody drains the line
            } else {
                return;
            }
        }
    }

private:
    bool peer_gone() const
    {
        // An empty path marks a real serial device, where neither this check nor the flush
        // applies.
        if (slave_path_.isEmpty())
            return false;
        // The zero timeout makes this a mere look at the state; poll reports POLLHUP without being
        // asked for it.
        pollfd p{fd_, POLLOUT, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
    }

    // A pseudo-terminal keeps what the master wrote and the slave did not read
    // (a late reply) for the slave's next opener; a real port drops it on close.
    void discard_unread_replies()
    {
        // Cleared first, so the flush runs once per close and not on every read while the port
        // stays closed.
        peer_seen_ = false;
        if (slave_path_.isEmpty())
            return;
        const int slave = ::open(QFile::encodeName(slave_path_).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (slave < 0)
            return;  // the program has it open again (exclusively)
        // Seen from the slave, the master's unread replies are input, hence the input queue.
        tcflush(slave, TCIFLUSH);
        ::close(slave);
    }

    int fd_;
    bool owned_;
    QString slave_path_;
    bool peer_seen_ = false;
};

#endif

#ifdef Q_OS_WIN

class HandleEndpoint : public SerialEndpoint {
public:
    explicit HandleEndpoint(HANDLE h) : handle_(h) {}
    ~HandleEndpoint() override { CloseHandle(handle_); }

    Bytes read(int timeout_ms) override
    {
        COMMTIMEOUTS t{};
        // Return as soon as bytes arrive, or after timeout_ms without any.
        t.ReadIntervalTimeout = MAXDWORD;
        t.ReadTotalTimeoutMultiplier = MAXDWORD;
        // This mode of ReadFile needs a constant above zero, so a timeout of 0 becomes 1 ms.
        t.ReadTotalTimeoutConstant = static_cast<DWORD>(timeout_ms > 0 ? timeout_ms : 1);
        // Also limits later writes to one second; write() sets no timeouts itself.
        t.WriteTotalTimeoutConstant = 1000;
        SetCommTimeouts(handle_, &t);
        Bytes bytes(512);
        DWORD n = 0;
        if (!ReadFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n == 0)
            return {};
        bytes.resize(n);
        return bytes;
    }

    void write(const Bytes& bytes) override
    {
        DWORD n = 0;
        WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    }

private:
    HANDLE handle_;
};

#endif

} // namespace

#ifdef Q_OS_UNIX

std::unique_ptr<SerialEndpoint> borrow_pseudo_terminal_master(int fd, const QString& slave_path)
{
    return std::make_unique<DescriptorEndpoint>(fd, false, slave_path);
}

std::unique_ptr<SerialEndpoint> open_serial_device(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path.toStdString() + ": " + std::strerror(errno));
    termios tio{};
    // A path that is not a terminal fails here and is used without line settings.
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        // CLOCAL ignores the modem control lines, so a three-wire cable works too; CREAD turns the
        // receiver on.
        tio.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
        cfsetispeed(&tio, B19200);
        cfsetospeed(&tio, B19200);
        tcsetattr(fd, TCSANOW, &tio);
    }
    return std::make_unique<DescriptorEndpoint>(fd, true);
}

#endif

#ifdef Q_OS_WIN

std::unique_ptr<SerialEndpoint> open_serial_device(const QString& path)
{
    // Windows needs this device prefix for ports above COM9; a path that already has it is kept.
    const QString name = path.startsWith(QLatin1String("\\\\.\\")) ? path : QStringLiteral("\\\\.\\") + path;
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(name.utf16()), GENERIC_READ | GENERIC_WRITE, 0,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path.toStdString());
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    dcb.BaudRate = CBR_19200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    if (!SetCommState(h, &dcb)) {
        // No endpoint owns the handle yet, so it must be closed before the throw.
        CloseHandle(h);
        throw std::runtime_error("cannot set the line settings of " + path.toStdString());
    }
    return std::make_unique<HandleEndpoint>(h);
}

#endif
