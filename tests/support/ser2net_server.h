// A ser2net serial server on 127.0.0.1 for tests and benchmarks of the network routes: it
// serves one serial device (a pseudo-terminal) at a port the kernel found free, from a
// configuration written into `folder`, and is ended by its process id.
#pragma once

#include <string>

#include "support/child_process.h"

namespace brisk::test {

class Ser2netServer {
public:
    enum class Accepter { Rfc2217, Telnet, Raw };

    // Starts `ser2net -n -d -c FILE` and waits (up to 5 s) until it listens on its port.
    // With `charDelay` off, ser2net sends what the device gives at once instead of waiting
    // (its default) about two characters' time, at least 1 ms, to gather more. A
    // `bufferSize` sets its buffers between device and network (0: its default of 64
    // bytes, which it sends as one segment each). `port` 0 takes one the kernel finds free;
    // another (a server restarted) that one.
    Ser2netServer(const std::string& device, const std::string& folder,
                  Accepter accepter = Accepter::Rfc2217, bool charDelay = true,
                  int bufferSize = 0, int port = 0);

    bool started() const { return started_; }
    int port() const { return port_; }
    // The device route to it: rfc2217://, telnet:// or tcp://127.0.0.1:PORT.
    std::string route() const;
    // Kills the server at once, as a crash or a pulled network cable would end it.
    void kill();

private:
    Accepter accepter_;
    int port_;
    ChildProcess ser2net_;  // killed when the server goes
    bool started_ = false;
};

// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
int freeLoopbackPort();
// True once something listens on 127.0.0.1:`port`, within `limitMs`. It is seen in the
// kernel's socket table without connecting, so a server that takes one client at a time
// is still free for the test's own.
bool loopbackPortListens(int port, int limitMs);

}  // namespace brisk::test
