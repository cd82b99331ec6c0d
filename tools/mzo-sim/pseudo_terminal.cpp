/*
 * Creates a pseudo-terminal pair that stands in for a serial port on Unix systems. The master side
 * is kept open for this program, and the slave's path, or an optional symbolic link to it, is what
 * another program opens. The constructor either completes all steps or closes both descriptors and
 * throws; the destructor removes the link and closes the master.
 */
#include "pseudo_terminal.h"

#ifdef Q_OS_UNIX

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>
#if defined(Q_OS_MACOS) || defined(Q_OS_FREEBSD) || defined(Q_OS_OPENBSD)
#include <util.h>
#else
#include <pty.h>
#endif

namespace {

// Must be called straight after the failed call, before anything else changes errno.
[[noreturn]] void throw_errno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Bytes pass unchanged in both directions, as on a serial line.
void make_raw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        throw_errno("tcgetattr");
    cfmakeraw(&tio);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // A blocking read returns as soon as one byte is there, with no timer.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B19200);
    cfsetospeed(&tio, B19200);
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        throw_errno("tcsetattr");
}

} // namespace

PseudoTerminal::PseudoTerminal(const QString& link_path)
{
    int slave_fd = -1;
    if (openpty(&master_fd_, &slave_fd, nullptr, nullptr, nullptr) != 0)
        throw_errno("openpty");
    try {
        make_raw(slave_fd);
        const char* name = ttyname(slave_fd);
        if (!name)
            throw_errno("ttyname");
        // ttyname returns a buffer that a later call may overwrite, so the name is copied at once.
        slave_path_ = QString::fromLocal8Bit(name);
        const int flags = fcntl(master_fd_, F_GETFL);
        // The flag is added to the existing ones. Reading the master with no data then fails at
        // once instead of blocking.
        if (flags < 0 || fcntl(master_fd_, F_SETFL, flags | O_NONBLOCK) != 0)
            throw_errno("fcntl");
        if (!link_path.isEmpty()) {
            const QByteArray link = QFile::encodeName(link_path);
            ::unlink(link.constData());
            if (::symlink(QFile::encodeName(slave_path_).constData(), link.constData()) != 0)
                throw_errno("symlink");
            // Stored only after the link was made, so remove_link does nothing when there is none.
            link_path_ = link_path;
        }
    } catch (...) {
        ::close(slave_fd);
        ::close(master_fd_);
        // The destructor does not run for an object whose constructor threw, hence the closing
        // here.
        throw;
    }
    ::close(slave_fd);
}

PseudoTerminal::~PseudoTerminal()
{
    remove_link();
    ::close(master_fd_);
}

void PseudoTerminal::remove_link()
{
    if (link_path_.isEmpty())
        return;
    ::unlink(QFile::encodeName(link_path_).constData());
    // Clearing the path makes a second call harmless.
    link_path_.clear();
}

#endif
