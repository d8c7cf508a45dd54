#include "platform/desktop/console/interrupt_key.h"

#include <signal.h>

#include <atomic>

namespace brisk::console {

namespace {

// Lock-free, so that the handler may touch it.
std::atomic<int> pressesPending{0};
static_assert(std::atomic<int>::is_always_lock_free);

void onInterrupt(int) { pressesPending.fetch_add(1); }

}  // namespace

InterruptKey::InterruptKey(bool catchSignal) : caught_(catchSignal) {
    pressesPending.store(0);
    if (!caught_) return;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &earlier_);
}

InterruptKey::~InterruptKey() {
    if (caught_) sigaction(SIGINT, &earlier_, nullptr);
}

void InterruptKey::press() { pressesPending.fetch_add(1); }

int InterruptKey::takePresses() { return pressesPending.exchange(0); }

void InterruptKey::passOn() {
    if (!caught_) return;
    sigaction(SIGINT, &earlier_, nullptr);
    caught_ = false;
    raise(SIGINT);
}

}  // namespace brisk::console
