// The user's terminal in raw mode for as long as the object lives: every key reaches the
// program at once and unechoed, Ctrl-C included; output goes out untranslated, so the
// program ends its own lines with CR LF (`newline()`).
#pragma once

#include <termios.h>

#include <optional>

namespace brisk::app {

class RawTerminal {
public:
    explicit RawTerminal(int fd);  // does nothing when fd is no terminal
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    // What ends a line the program writes: CR LF while raw, else LF.
    const char* newline() const { return saved_ ? "\r\n" : "\n"; }
    // Output translated as the user's terminal had it (true: LF ends a line, for lines
    // written by others, such as a transfer's progress) or untranslated again (false).
    void translateOutput(bool on);
    // Puts the terminal back as it was, now (also done when the object goes).
    void restore();

private:
    int fd_;
    std::optional<termios> saved_;
};

}  // namespace brisk::app
