// The system's clock and the things that fall due on it.
//
// Time is kept in microseconds since the system started. GetTickCount is the start offset
// (PlatformConfig::virtualStart under the virtual clock) plus that time in milliseconds,
// truncated to 32 bits. Simulated lines, scripted peers, timers and tty devices register
// as wake sources: the virtual clock never steps over a due source without running it, and
// the real clock's idle wait ends early when one falls due or its descriptor is ready.
#pragma once

#include <poll.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace brisk::platform {

class WakeSource {
public:
    virtual ~WakeSource() = default;
    // The next time (system microseconds) at which runDue has work; nullopt for none.
    virtual std::optional<uint64_t> nextDue() const = 0;
    // Do everything due at or before `now`.
    virtual void runDue(uint64_t now) = 0;
    // Descriptors whose readiness ends a real-clock idle wait early.
    virtual void pollFds(std::vector<pollfd>& /*fds*/) const {}
};

void addWakeSource(WakeSource* source);
void removeWakeSource(WakeSource* source);

bool virtualClock();
// Current system time without charging anything.
uint64_t nowMicros();
// The 32-bit tick count for a system time.
uint32_t tickAt(uint64_t micros);
// Under the virtual clock a clock reading or a device status query costs this much time,
// so that loops that only poll come to an end. Nothing under the real clock.
constexpr uint64_t kQuantumMicros = 20;
void chargeQuantum();
// Bring every source up to now (driver calls do this before they look at their queues).
void runDueSources();
// One idle step: virtual, advance to the earliest due source or by 1 ms, whichever is
// first, running what falls due; real, wait in poll() for at most about 1 ms or until the
// earliest due source or a ready descriptor, then run what is due.
void idleStep();
// Virtual clock: advance by `micros`, running every source that falls due on the way.
void advanceMicros(uint64_t micros);

}  // namespace brisk::platform
