/*
 * Writes text to the two standard streams and keeps in redrawn_width_ whether a line drawn in
 * place is still open. Such a line has no line end, so later ordinary output closes it first. Off
 * a terminal nothing is redrawn and the width stays 0.
 */
#include "console.h"

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

void write_utf8(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // A redrawn line has no line end, so buffering could hold it back.
    std::fflush(stream);
}

// `stream` is stdout or stderr.
void write_text(FILE* stream, const QString& text)
{
#ifdef Q_OS_WIN
    // A console takes UTF-16 whatever its code page; a file or pipe gets UTF-8.
    const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // WriteConsoleW bypasses the C buffer, so text waiting there must go out first to keep the
        // order.
        std::fflush(stream);
        const std::wstring wide = text.toStdWString();
        DWORD written = 0;
        WriteConsoleW(handle, wide.c_str(), DWORD(wide.size()), &written, nullptr);
        return;
    }
#endif
    write_utf8(stream, text);
}

}  // namespace

Console::Console()
{
#ifdef Q_OS_WIN
    terminal_ = _isatty(_fileno(stdout)) != 0;
#else
    terminal_ = isatty(fileno(stdout)) != 0;
#endif
}

void Console::line(const QString& text)
{
    end_redrawn_line();
    write_text(stdout, text + QLatin1Char('\n'));
}

void Console::redraw(const QString& text)
{
    if (!terminal_)
        return;
    // Spaces cover what is left of a longer line drawn before.
    const int cover = std::max(0, redrawn_width_ - int(text.size()));
    // After 12 characters, a text of 9 gets 3 spaces.
    write_text(stdout, QLatin1Char('\r') + text + QString(cover, QLatin1Char(' ')));
    // At least 1, because 0 would mean no open line even after an empty text.
    redrawn_width_ = std::max(1, int(text.size()));
}

void Console::settle(const QString& text)
{
    if (terminal_ && redrawn_width_ > 0) {
        redraw(text);
        end_redrawn_line();
        return;
    }
    line(text);
}

void Console::error(const QString& text)
{
    end_redrawn_line();
    write_text(stderr, text + QLatin1Char('\n'));
}

void Console::trace(const QString& text)
{
    // Leaves redrawn_width_ alone, as it has no lock and other threads may call this.
    write_text(stderr, text + QLatin1Char('\n'));
}

void Console::end_redrawn_line()
{
    if (redrawn_width_ == 0)
        return;
    write_text(stdout, QStringLiteral("\n"));
    redrawn_width_ = 0;
}
