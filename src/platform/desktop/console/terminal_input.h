// What the user types, read without blocking, so that the system keeps running between
// keystrokes. While the program takes the typed bytes (watch()), the input is a ready
// source of the clock: an idle wait sleeps until a key comes, and the key is read then.
#pragma once

#include <string>

#include "platform/clock/scheduler.h"

namespace brisk::console {

class TerminalInput final : public platform::ReadySource {
public:
    explicit TerminalInput(int fd) : fd_(fd) {}
    ~TerminalInput() override;
    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

    // The bytes that are there now ("" when none); ended() tells whether the input is over.
    std::string take();
    bool ended() const { return ended_; }
    // The clock's waits wake for the input (true) or leave it alone (false).
    void watch(bool on);

    pollfd watched() const override;
    void ready(short revents) override;

private:
    void readOnce();

    int fd_;
    bool ended_ = false;
    bool watching_ = false;
    std::string taken_;  // read when the wait found the input ready, not yet handed on
};

}  // namespace brisk::console
