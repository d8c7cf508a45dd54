#include "end_signals.h"

#include <atomic>
#include <cstring>

#include "session.h"

namespace brisk::app {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGPIPE};
std::atomic<int> first{0};
static_assert(std::atomic<int>::is_always_lock_free);
void (*whenCaught)() = nullptr;

void onEnd(int signal) {
    int none = 0;
    first.compare_exchange_strong(none, signal);
    if (whenCaught != nullptr) whenCaught();
}

}  // namespace

EndSignals::EndSignals(void (*onSignal)()) {
    first.store(0);
    whenCaught = onSignal;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = kSignals[i] == SIGPIPE ? SIG_IGN : onEnd;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, &earlier_[i]);
    }
}

EndSignals::~EndSignals() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &earlier_[i], nullptr);
    whenCaught = nullptr;
}

int EndSignals::caught() { return first.load(); }

int EndSignals::report() {
    const int signal = caught();
    const char* name = sigabbrev_np(signal);
    note("ended by " + (name != nullptr ? "SIG" + std::string(name) : "signal " + std::to_string(signal)));
    return 128 + signal;
}

}  // namespace brisk::app
