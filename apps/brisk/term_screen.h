// What brisk term shows: the line's bytes on standard output, as they came or as the view
// options make them (hex, time stamps), and brisk's own lines on standard error, each on a
// line of its own. Standard output that is not a terminal gets the line's bytes and nothing
// else.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brisk::app {

class TermScreen {
public:
    TermScreen();

    bool hex = false;
    bool timestamps = false;

    // What ends brisk's own lines: CR LF while the terminal is raw, else LF.
    void setNewline(const char* newline) { newline_ = newline; }
    const std::string& newline() const { return newline_; }

    // Arrivals and local echo; false once standard output takes no more (closed, full).
    bool show(std::string_view bytes);
    // "brisk: TEXT" on standard error, on a line of its own.
    void tell(const std::string& text);
    // A line redrawn in place (a prompt being typed): on a terminal only.
    void status(const std::string& text);
    // The status line is done with: the next output starts on a fresh line.
    void endStatus();
    // The screen's cursor to a fresh line, before the shell's prompt (a terminal only).
    void finish();

    // Why standard output failed ("" while it has not).
    const std::string& outputError() const { return outputError_; }

private:
    void freshLine();

    std::string newline_ = "\n";
    bool outputIsTerminal_;
    bool errorIsTerminal_;
    bool atLineStart_ = true;  // of what the screen shows
    size_t hexColumn_ = 0;
    bool statusShown_ = false;
    std::string outputError_;
};

// Writes all of `bytes` to `fd`, through EINTR; false when the descriptor took no more or
// an end signal came (see end_signals.h).
bool writeAll(int fd, std::string_view bytes);

}  // namespace brisk::app
