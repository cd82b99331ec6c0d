#pragma once
// The simulated unit's end of the line: a pseudo-terminal master or a serial
// device (for example one end of a virtual null-modem pair).
#include "modbus_frames.h"

#include <QString>

#include <memory>

class SerialEndpoint {
public:
    virtual ~SerialEndpoint() = default;
    // Waits up to timeout_ms for bytes and returns those that arrived. No
    // peer on the line (EIO on a pseudo-terminal master), an interrupted wait
    // and a timeout all give no bytes.
    virtual Bytes read(int timeout_ms) = 0;
    // Writes all bytes; bytes that cannot go out (no peer) are dropped.
    virtual void write(const Bytes& bytes) = 0;
};

#ifdef Q_OS_UNIX
// Serves on a pseudo-terminal master that someone else owns. Replies are
// dropped while no slave is open, and replies left unread when the slave
// closes are discarded, as a real port would.
std::unique_ptr<SerialEndpoint> borrow_pseudo_terminal_master(int fd, const QString& slave_path);
#endif
// Opens a serial device at 19200 baud, 8 data bits, no parity, 2 stop bits.
// Throws std::runtime_error.
std::unique_ptr<SerialEndpoint> open_serial_device(const QString& path);
