// The user's terminal in raw mode for as long as the object lives: every key reaches the
// program at once and unechoed, Ctrl-C included; output keeps its newline translation.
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

private:
    int fd_;
    std::optional<termios> saved_;
};

}  // namespace brisk::app
