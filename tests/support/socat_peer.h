// A program at the far end of a pseudo-terminal, for tests and benchmarks against real
// peers: socat makes the terminal, linked at a path, and runs the program with its standard
// input and output joined to it through a socket pair (as lrzsz behaves best on).
#pragma once

#include <chrono>
#include <string>

#include "support/child_process.h"

namespace brisk::test {

class SocatPeer {
public:
    // Starts `socat pty,raw,echo=0,link=<link> SYSTEM:<command>` in `folder`, and waits
    // (up to 5 s) until the link exists. socat's and the program's messages go nowhere.
    SocatPeer(const std::string& link, const std::string& command, const std::string& folder);

    bool started() const;                              // the link exists
    const std::string& line() const { return link_; }  // the path to open
    // Waits for socat to end, which it does when the program has; kills it at `limit`.
    ChildEnd finish(std::chrono::milliseconds limit) { return socat_.wait(limit); }

private:
    std::string link_;
    ChildProcess socat_;  // killed, with it the program, when the peer goes
};

}  // namespace brisk::test
