#include "platform/comm/sim/cable_pulls.h"

#include <algorithm>

namespace brisk::sim {

CablePulls::~CablePulls() { platform::removeWakeSource(this); }

void CablePulls::add(int port, uint64_t atMicros) {
    pending_.push_back({atMicros, port});
    platform::addWakeSource(this);
}

void CablePulls::clear() {
    pending_.clear();
    platform::removeWakeSource(this);
}

std::optional<uint64_t> CablePulls::nextDue() const {
    if (pending_.empty()) return std::nullopt;
    return std::min_element(pending_.begin(), pending_.end(),
                            [](const Pull& a, const Pull& b) { return a.micros < b.micros; })
        ->micros;
}

// Each due pull is taken off the list before it runs: a pull rewires lines, and the next
// one must find the list as it stands.
void CablePulls::runDue(uint64_t now) {
    for (;;) {
        auto due = std::find_if(pending_.begin(), pending_.end(),
                                [now](const Pull& p) { return p.micros <= now; });
        if (due == pending_.end()) break;
        const int port = due->port;
        pending_.erase(due);
        pull_(port);
    }
    if (pending_.empty()) platform::removeWakeSource(this);
}

}  // namespace brisk::sim
