// The signals that end a run (SIGTERM, SIGHUP, SIGQUIT, and SIGINT where the terminal does
// not send it to the line), caught for as long as the object lives, so that the run ends in
// order: the user's terminal put back, a receive's temporary file removed or kept, the
// port closed, and then the exit with 128 + the signal's number. SIGPIPE is ignored: a
// closed standard output shows as a failed write. `kill -9` cannot be caught; `stty sane`
// gives a terminal left raw back to the user.
#pragma once

#include <brisklane/console_desktop.hpp>
#include <signal.h>

#include <functional>
#include <string>

namespace brisk::app {

class EndSignals {
public:
    // `withInterrupt`: SIGINT too (where a console desktop does not take it as Cancel).
    explicit EndSignals(bool withInterrupt);
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // While one lives, a library transfer is under way: a signal cancels it, and the run
    // ends in order once the call has returned.
    class Transfer {
    public:
        Transfer();
        ~Transfer();
        Transfer(const Transfer&) = delete;
        Transfer& operator=(const Transfer&) = delete;
    };

    // While one lives, the library may hold a dialog up on `desktop` (the dialing
    // dialog): a signal has the desktop press its Cancel and answer Yes to the question that
    // follows, so that the call ends as the user's cancel ends it (a dial hangs up).
    class Dialogs {
    public:
        explicit Dialogs(ConsoleDesktop& desktop);
        ~Dialogs();
        Dialogs(const Dialogs&) = delete;
        Dialogs& operator=(const Dialogs&) = delete;
    };

    // The first signal caught, 0 for none.
    static int caught();
    // "brisk: ended by SIGTERM" on standard error; the exit status for it, 128 + n.
    static int report();

private:
    bool withInterrupt_;
    struct sigaction earlier_[5] {};
};

}  // namespace brisk::app
