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
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_UNIX

class DescriptorEndpoint : public SerialEndpoint {
public:
    DescriptorEndpoint(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~DescriptorEndpoint() override
    {
        if (owned_)
            ::close(fd_);
    }

    Bytes read(int timeout_ms) override
    {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeout_ms);
        if (ready <= 0)
            return {};
        Bytes bytes(512);
        const ssize_t n = ::read(fd_, bytes.data(), bytes.size());
        if (n <= 0) {
            // No slave open (EIO / hang-up): nothing to read; do not spin.
            if (n == 0 || errno == EIO)
                std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
            return {};
        }
        bytes.resize(static_cast<std::size_t>(n));
        return bytes;
    }

    void write(const Bytes& bytes) override
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{fd_, POLLOUT, 0};
                if (::poll(&p, 1, 100) <= 0)
                    return;  // nobody drains the line
            } else {
                return;
            }
        }
    }

private:
    int fd_;
    bool owned_;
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
        t.ReadTotalTimeoutConstant = static_cast<DWORD>(timeout_ms > 0 ? timeout_ms : 1);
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

std::unique_ptr<SerialEndpoint> borrow_descriptor(int fd)
{
    return std::make_unique<DescriptorEndpoint>(fd, false);
}

std::unique_ptr<SerialEndpoint> open_serial_device(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path.toStdString() + ": " + std::strerror(errno));
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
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
        CloseHandle(h);
        throw std::runtime_error("cannot set the line settings of " + path.toStdString());
    }
    return std::make_unique<HandleEndpoint>(h);
}

#endif
