// What the user types, read without blocking, so that the system keeps running between
// keystrokes.
#pragma once

#include <string>

namespace brisk::console {

class TerminalInput {
public:
    explicit TerminalInput(int fd) : fd_(fd) {}

    // The bytes that are there now ("" when none); ended() tells whether the input is over.
    std::string take();
    bool ended() const { return ended_; }

private:
    int fd_;
    bool ended_ = false;
};

}  // namespace brisk::console
