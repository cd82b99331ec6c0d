#pragma once
// A pseudo-terminal pair that stands in for a serial line: the program opens
// the slave side by its path, the simulated unit serves the master side.
#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <QString>

class PseudoTerminal {
public:
    // Opens a pair in raw mode with echo off. The slave side is closed again
    // at once, so it is free for the program; until someone opens it, reads on
    // the master fail with EIO. With a link path, a symbolic link of that name
    // points to the slave (an existing file of that name is replaced).
    // Throws std::system_error.
    explicit PseudoTerminal(const QString& link_path = {});
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int master_fd() const { return master_fd_; }
    QString slave_path() const { return slave_path_; }
    // Empty when no link was asked for or it has been removed.
    QString link_path() const { return link_path_; }
    // Deletes the link, so that a port known by the link's name vanishes.
    void remove_link();

private:
    int master_fd_ = -1;
    QString slave_path_;
    QString link_path_;
};

#endif
