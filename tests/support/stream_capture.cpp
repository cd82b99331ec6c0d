/*
 * Points the stream's descriptor at a temporary file, keeps a duplicate of the old target, and
 * puts that back on destruction.
 */
#include "support/stream_capture.h"

#include <QFile>

#include <iostream>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <io.h>
#define mzo_dup _dup
#define mzo_dup2 _dup2
#define mzo_close _close
#define mzo_fileno _fileno
#else
#include <unistd.h>
#define mzo_dup dup
#define mzo_dup2 dup2
#define mzo_close close
#define mzo_fileno fileno
#endif

StreamCapture::StreamCapture(std::FILE* stream) : stream_(stream), fd_(mzo_fileno(stream))
{
    if (!file_.open())
        throw std::runtime_error("cannot create the capture file");
    // Text buffered before the capture must still reach the old target, not the file.
    flush_streams();
    // dup2 closes what `fd_` referred to, so this duplicate is the way back to it.
    saved_fd_ = mzo_dup(fd_);
    if (saved_fd_ < 0 || mzo_dup2(static_cast<int>(file_.handle()), fd_) < 0)
        throw std::runtime_error("cannot redirect the stream");
}

StreamCapture::~StreamCapture()
{
    flush_streams();
    mzo_dup2(saved_fd_, fd_);
    mzo_close(saved_fd_);
}

void StreamCapture::flush_streams()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stream_);
}

QByteArray StreamCapture::text()
{
    flush_streams();
    // A second open has its own position, so reading from the start does not move the one that
    // captured writes continue from.
    QFile reader(file_.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the capture file");
    return reader.readAll();
}
