// A pseudo-terminal pair for tests that play the far end of a serial line (or the user's
// terminal) against a program that opens the other end by its path.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace brisk::test {

class PseudoTerminal {
public:
    PseudoTerminal();  // raw on both sides; ADD_FAILURE when none can be had
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& path() const { return path_; }  // the program's end
    int master() const { return master_; }             // the test's end
    int slave() const { return slave_; }  // kept open, so that the master never hangs up

    void write(std::string_view bytes);
    // What arrives at the test's end within `limit` milliseconds, stopping early once
    // `until` has arrived (when given).
    std::string read(std::chrono::milliseconds limit, std::string_view until = {});
    // Everything read() has taken so far.
    const std::string& heard() const { return heard_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::string heard_;
};

}  // namespace brisk::test
