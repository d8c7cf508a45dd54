// The signals that end a run (SIGTERM, SIGHUP, SIGQUIT, and SIGINT where the terminal does
// not send it to the line), caught for as long as the object lives, so that the run ends in
// order: the user's terminal put back, a receive's temporary file removed or kept, the
// port closed, and then the exit with 128 + the signal's number. SIGPIPE is ignored: a
// closed standard output shows as a failed write. `kill -9` cannot be caught; `stty sane`
// gives a terminal left raw back to the user.
#pragma once

#include <signal.h>

#include <functional>
#include <string>

namespace brisk::app {

class EndSignals {
public:
    // `onSignal` runs in the handler itself, so it may only do what a signal handler may
    // (set a flag, press a button by an atomic counter).
    explicit EndSignals(void (*onSignal)() = nullptr);
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // The first signal caught, 0 for none.
    static int caught();
    // "brisk: ended by SIGTERM" on standard error; the exit status for it, 128 + n.
    static int report();

private:
    struct sigaction earlier_[5] {};
};

}  // namespace brisk::app
