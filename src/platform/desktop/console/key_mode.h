// The user's terminal set up for questions answered by one key: keys are read as they are
// typed, not echoed, and not held for Enter; Ctrl-C still interrupts. On the way out the
// terminal is put back and whatever was typed and not read is dropped, so that it does not
// reach the shell as a command.
#pragma once

#include <termios.h>

#include <optional>

namespace brisk::console {

class KeyMode {
public:
    explicit KeyMode(int fd);  // does nothing when fd is no terminal
    ~KeyMode();
    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;

private:
    int fd_;
    std::optional<termios> saved_;
};

}  // namespace brisk::console
