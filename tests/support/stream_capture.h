#pragma once
// Captures what the process writes to its standard output or error stream
// (file descriptor level, so C stdio, iostreams and spdlog are all caught).
#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>

class StreamCapture {
public:
    // `stream` is stdout or stderr.
    explicit StreamCapture(std::FILE* stream);
    ~StreamCapture();
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    // Everything captured so far; capturing goes on.
    QByteArray text();

private:
    void flush_streams();

    std::FILE* stream_;
    int fd_;
    int saved_fd_;
    QTemporaryFile file_;
};
