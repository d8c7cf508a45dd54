#include "end_signals.h"

#include <brisklane/serial.h>

#include <atomic>
#include <cstring>

#include "session.h"

namespace brisk::app {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGPIPE};
std::atomic<int> first{0};
std::atomic<bool> transferring{false};
std::atomic<ConsoleDesktop*> showing{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<ConsoleDesktop*>::is_always_lock_free);

void onEnd(int signal) {
    int none = 0;
    first.compare_exchange_strong(none, signal);
    // The request is a flag the transfer's waits look at; the signal has woken them.
    if (transferring.load()) SERIALCANCELTRANSFER();
    if (ConsoleDesktop* desktop = showing.load()) desktop->end();
}

bool taken(int signal, bool withInterrupt) { return signal != SIGINT || withInterrupt; }

}  // namespace

EndSignals::EndSignals(bool withInterrupt) : withInterrupt_(withInterrupt) {
    first.store(0);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (!taken(kSignals[i], withInterrupt_)) continue;
        struct sigaction action {};
        action.sa_handler = kSignals[i] == SIGPIPE ? SIG_IGN : onEnd;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, &earlier_[i]);
    }
}

EndSignals::~EndSignals() {
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (taken(kSignals[i], withInterrupt_)) sigaction(kSignals[i], &earlier_[i], nullptr);
    }
}

EndSignals::Transfer::Transfer() { transferring = true; }
EndSignals::Transfer::~Transfer() { transferring = false; }

EndSignals::Dialogs::Dialogs(ConsoleDesktop& desktop) {
    showing = &desktop;
    // A signal caught before this was for the run: the dialog to come is ended too.
    if (caught() != 0) desktop.end();
}
EndSignals::Dialogs::~Dialogs() { showing = nullptr; }

int EndSignals::caught() { return first.load(); }

int EndSignals::report() {
    const int signal = caught();
    const char* name = sigabbrev_np(signal);
    note("ended by " + (name != nullptr ? "SIG" + std::string(name) : "signal " + std::to_string(signal)));
    return 128 + signal;
}

}  // namespace brisk::app
