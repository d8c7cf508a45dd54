// The system's clock and the things that fall due on it.
//
// Time is kept in microseconds since the system started. GetTickCount is the start offset
// (PlatformConfig::virtualStart under the virtual clock) plus that time in milliseconds,
// truncated to 32 bits.
//
// Two kinds of things can end an idle wait, and each registers for what it is:
// - a wake source (timers, simulated lines, scripted peers) falls due at a time it knows;
//   the virtual clock never steps over a due source without running it, and the real
//   clock's wait times out when the earliest one falls due;
// - a ready source (a tty device, a network link, a display connection) has a descriptor
//   the real clock's wait sleeps on; when the kernel reports it ready the wait hands the
//   source its events, so that what made the descriptor ready is taken at once and the
//   next wait can sleep again.
// Under the real clock every idle wait is one ppoll over all watched descriptors with the
// timeout of the earliest due source; nothing is asked of a source that is not due.
#pragma once

#include <poll.h>

#include <cstdint>
#include <optional>

#include "platform/module_api.h"

namespace brisk::platform {

class WakeSource {
public:
    virtual ~WakeSource() = default;
    // The next time (system microseconds) at which runDue has work; nullopt for none. It is
    // asked at every pass of the clock, so it must be cheap and make no system call.
    virtual std::optional<uint64_t> nextDue() const = 0;
    // Do everything due at or before `now`.
    virtual void runDue(uint64_t now) = 0;
    // nextDue asked right after runDue, with nothing between: a source that worked its next
    // time out at the end of its run answers from that.
    virtual std::optional<uint64_t> nextDueAfterRun() const { return nextDue(); }
};

class ReadySource {
public:
    virtual ~ReadySource() = default;
    // The descriptor and the poll events (POLLIN, POLLOUT) to wait for now; events 0 leaves
    // the descriptor out of the wait (a source with nothing to wait for, or one whose device
    // is gone, costs nothing).
    virtual pollfd watched() const = 0;
    // The wait found the descriptor with these events (POLLHUP and POLLERR included): take
    // what made it ready.
    virtual void ready(short revents) = 0;
};

BRISK_MODULE_API void addWakeSource(WakeSource* source);
void removeWakeSource(WakeSource* source);
BRISK_MODULE_API void addReadySource(ReadySource* source);
void removeReadySource(ReadySource* source);

bool virtualClock();
// Current system time without charging anything.
BRISK_MODULE_API uint64_t nowMicros();
// The 32-bit tick count for a system time.
uint32_t tickAt(uint64_t micros);
// Under the virtual clock a clock reading or a device status query costs this much time,
// so that loops that only poll come to an end. Nothing under the real clock.
constexpr uint64_t kQuantumMicros = 20;
void chargeQuantum();
// Bring every source up to now (driver calls do this before they look at their queues).
void runDueSources();

// The one way the system waits: until `untilMicros` at the latest, or sooner when a wake
// source falls due or (real clock) a watched descriptor becomes ready. The real clock
// sleeps in one ppoll and hands the ready descriptors their events; the virtual clock
// jumps to the earlier of the two times. Either way what fell due is run after.
void waitUntil(uint64_t untilMicros);
// The system time at which the tick count next changes.
uint64_t nextTickMicros();
// One idle step of SystemIdle: wait until the next due event, at most 10 ms under the real
// clock and 1 ms under the virtual clock.
void idleStep();
// The wait of GetMessage with the queue empty: an idle step for a desktop that polls; with
// any other, until a source falls due or a descriptor is ready (at most a second), so that
// an idle program wakes only when something can have happened.
void messageWait();
// The idle step of a wait that ends at the tick count `deadline`: it never sleeps past it.
void idleStepUntilTick(uint32_t deadline);
// The tick count, as GetTickCount reads it: after 8 readings of one tick in a row with no
// wait between them, the next one waits for the next tick instead of repeating it.
uint32_t readTick();
// Virtual clock: advance by `micros`, running every source that falls due on the way.
void advanceMicros(uint64_t micros);

// A source's due time changed outside a pass (a line kicked by a driver call).
void sourceChanged();
// One source's due time changed outside a pass to `due`, and nothing else did: the last
// pass still holds for the other sources (a line kicked by a driver call, once it settled).
void sourceMoved(std::optional<uint64_t> due);
// The quantum of a status query: like chargeQuantum, but a query or reading right after
// another, with nothing between them, passes its time without asking the sources again
// while none can fall due within it.
void chargePoll();

// How many waits the system made since it started (real clock: ppoll calls; virtual clock:
// jumps of the clock that an idle step, a repeated query or a tick read made).
uint64_t waitCount();

}  // namespace brisk::platform
