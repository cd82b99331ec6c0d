#pragma once
// The program's standard output and error stream: UTF-8 text, and on a
// terminal one line that is redrawn in place.
#include <QString>

class Console {
public:
    // Looks once whether the standard output is a terminal (isatty; _isatty
    // on Windows, where console text goes out as UTF-16).
    Console();

    bool is_terminal() const { return terminal_; }
    // Ends a redrawn line first, then writes `text` and a line end.
    void line(const QString& text);
    // Terminal only: replaces the redrawn line with `text`.
    void redraw(const QString& text);
    // On a terminal replaces the redrawn line with `text` for good; elsewhere
    // as line().
    void settle(const QString& text);
    // The error stream, after ending a redrawn line.
    void error(const QString& text);
    // A line to the error stream from any thread (a trace of the line's
    // traffic, written by the workers): the redrawn line is left as it is.
    void trace(const QString& text);

private:
    void end_redrawn_line();

    bool terminal_ = false;
    int redrawn_width_ = 0;  // characters of the redrawn line, 0: none shown
};
