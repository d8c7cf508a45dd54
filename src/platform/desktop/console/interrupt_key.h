// Ctrl-C: SIGINT is taken for as long as a console desktop wants it, and the presses are
// counted for the desktop to act on at its next idle (nothing else is safe in a handler).
#pragma once

#include <signal.h>

namespace brisk::console {

class InterruptKey {
public:
    explicit InterruptKey(bool catchSignal);
    ~InterruptKey();
    InterruptKey(const InterruptKey&) = delete;
    InterruptKey& operator=(const InterruptKey&) = delete;

    void press();
    // The presses since the last call.
    int takePresses();
    // Gives the signal to the handler that was there before, as if never caught.
    void passOn();

private:
    bool caught_;
    struct sigaction earlier_ {};
};

}  // namespace brisk::console
