// The system clock (real or virtual), the wake sources that fall due on it and the ready
// sources whose descriptors the real clock's waits sleep on.
#include "platform/clock/scheduler.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

#include "platform/system.h"

namespace brisk::platform {

namespace {

// SystemIdle with nothing due sooner: the virtual clock steps 1 ms, the tick's own size;
// the real clock sleeps at most 10 ms, the library's shortest pause, so that a program
// that idles with no timer still looks at its own state that often. A desktop that polls
// in its idle holds every real wait to that ceiling.
constexpr uint64_t kVirtualIdleStep = 1000;
constexpr uint64_t kRealIdleCeiling = 10000;
// A wait for a message with nothing due and a desktop that polls nothing: only a source or
// a descriptor can end it; the bound only keeps a program whose sources are all silent
// from sleeping for ever (and gives the virtual clock a step to take).
constexpr uint64_t kMessageWaitBound = 1'000'000;
constexpr int kMaxDuePasses = 16;  // bound on sources that re-arm at the same time
// Readings of one tick in a row, with no wait between them, before a reading waits for the
// next tick: a few are what a wait's own bookkeeping takes, more are a loop that only polls.
constexpr int kSpinReads = 8;
constexpr uint64_t kForever = std::numeric_limits<uint64_t>::max();

// What a pass over the sources leaves: the earliest time after it at which a source is
// due, and whether a source is still due at the pass's time (one that waits for the pump
// without progress).
struct PassResult {
    std::optional<uint64_t> next;
    bool stillDue = false;
};

struct Clock {
    bool isVirtual = false;
    uint32_t startTick = 0;
    uint64_t virtualMicros = 0;
    std::chrono::steady_clock::time_point realOrigin{};  // set when the system starts
    bool advancing = false;  // a source runs inside an advance: clock reads cost nothing
    std::vector<WakeSource*> sources;
    std::vector<ReadySource*> readySources;
    // Spare lists for a wait's descriptors and their owners, kept so that a wait costs no
    // allocation; a wait holds them while it runs (one that a source's work starts inside
    // it makes its own).
    std::vector<pollfd> spareFds;
    std::vector<ReadySource*> spareOwners;
    uint64_t waits = 0;
    uint32_t lastTick = 0;
    int sameTickReads = 0;
    // What the last pass found, and whether it still holds: entries counts the calls into
    // the platform, pollEntry is the one of the last tick reading, status query, device call
    // or wait. A call that follows one of those with nothing between them sees the sources
    // as the last pass left them until quietUntil, the earliest time a source is due by it;
    // 0 while a source is still due at the pass's time or one changed outside a pass since.
    PassResult lastPass;
    uint64_t quietUntil = 0;
    uint64_t changes = 0;  // changes the sources told of (sourceChanged), counted
    uint64_t entries = 0;
    uint64_t pollEntry = 0;
};

// Constant-initialized, so that it is there before any other file's static objects and
// costs no guard at each use; and never destroyed, so that a source that another file's
// static object owns (a desktop, a port) can still leave it at exit, whatever the order in
// which the files' objects are destroyed.
union UndestroyedClock {
    Clock clock;
    constexpr UndestroyedClock() : clock() {}
    ~UndestroyedClock() {}
};
constinit UndestroyedClock theClock;

Clock& clock() { return theClock.clock; }

bool registered(const std::vector<ReadySource*>& list, const ReadySource* source) {
    return std::find(list.begin(), list.end(), source) != list.end();
}

// What the last pass found still holds at `now`: no call into the platform but the present
// one since the last poll or wait, no source changed outside a pass, and nothing due within
// `ahead`.
bool lastPassHoldsAt(uint64_t now, uint64_t ahead = 0) {
    const Clock& c = clock();
    return !c.advancing && c.entries - c.pollEntry <= 1 && c.quietUntil > now + ahead;
}

// Runs every source due at or before `now`, again while running one makes another due.
PassResult runSourcesDueAt(uint64_t now) {
    Clock& c = clock();
    const bool wasAdvancing = c.advancing;
    c.advancing = true;
    PassResult result;
    for (int pass = 0; pass < kMaxDuePasses; ++pass) {
        bool ran = false;
        const uint64_t changesBefore = c.changes;
        result = PassResult{};
        // By index: a source may add or remove sources while it runs, and a removed one
        // is never called again.
        for (size_t i = 0; i < c.sources.size(); ++i) {
            WakeSource* source = c.sources[i];
            std::optional<uint64_t> due = source->nextDue();
            if (due && *due <= now) {
                source->runDue(now);
                // A source that stays due without progress (a timer waiting for the pump)
                // must not hold the clock: it is run once per pass at most.
                const std::optional<uint64_t> after =
                    i < c.sources.size() && c.sources[i] == source ? source->nextDueAfterRun() : due;
                ran = ran || !after || *after != *due;
                due = after;
            }
            if (!due) continue;
            if (*due <= now) {
                result.stillDue = true;
            } else if (!result.next || *due < *result.next) {
                result.next = due;
            }
        }
        if (!ran) break;
        // A run can have moved another source's time only by telling the clock of a change
        // (a kicked line does, and so does adding or removing a source); without one the
        // times this pass read stand, and a source that ran was asked again after its run.
        if (c.changes == changesBefore && !result.stillDue) break;
        result.stillDue = true;  // sources that go on making each other due: ask again
    }
    c.advancing = wasAdvancing;
    c.lastPass = result;
    c.quietUntil = result.stillDue ? 0 : result.next.value_or(kForever);
    return result;
}

// One ppoll over every watched descriptor, then each ready one is handed its events.
void realWait(uint64_t untilMicros) {
    Clock& c = clock();
    const uint64_t now = nowMicros();
    uint64_t until = untilMicros;
    if (desktop().needsIdleSteps()) until = std::min(until, now + kRealIdleCeiling);
    if (const std::optional<uint64_t> next = runSourcesDueAt(now).next) {
        until = std::min(until, *next);
    }
    std::vector<pollfd> fds = std::move(c.spareFds);
    std::vector<ReadySource*> owners = std::move(c.spareOwners);
    fds.clear();
    owners.clear();
    for (ReadySource* source : c.readySources) {
        const pollfd watched = source->watched();
        if (watched.events == 0 || watched.fd < 0) continue;
        fds.push_back(watched);
        owners.push_back(source);
    }
    const uint64_t wait = until > now ? until - now : 0;
    const timespec timeout{static_cast<time_t>(wait / 1'000'000),
                           static_cast<long>(wait % 1'000'000 * 1000)};
    ++c.waits;
    const int ready = ppoll(fds.data(), fds.size(), &timeout, nullptr);
    if (ready > 0) {
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents != 0 && registered(c.readySources, owners[i])) {
                owners[i]->ready(fds[i].revents);
            }
        }
    }
    c.spareFds = std::move(fds);
    c.spareOwners = std::move(owners);
    // What a ready source took may have moved any source's time: the pass after the wait is
    // a whole one.
    if (ready > 0) sourceChanged();
    runDueSources();
}

}  // namespace

void addWakeSource(WakeSource* source) {
    auto& sources = clock().sources;
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) {
        sources.push_back(source);
    }
    sourceChanged();
}

void removeWakeSource(WakeSource* source) {
    auto& sources = clock().sources;
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
    sourceChanged();
}

void addReadySource(ReadySource* source) {
    auto& sources = clock().readySources;
    if (!registered(sources, source)) sources.push_back(source);
}

void removeReadySource(ReadySource* source) {
    auto& sources = clock().readySources;
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
}

bool virtualClock() { return clock().isVirtual; }

uint64_t nowMicros() {
    const Clock& c = clock();
    if (c.isVirtual) return c.virtualMicros;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - c.realOrigin)
                                     .count());
}

uint32_t tickAt(uint64_t micros) {
    return static_cast<uint32_t>(clock().startTick + micros / 1000);
}

uint64_t nextTickMicros() { return (nowMicros() / 1000 + 1) * 1000; }

namespace {

// Steps the virtual clock to `target` through every time at which a source falls due, and
// runs the sources there; `pass` is the pass just made at the present time.
void advanceAfter(PassResult pass, uint64_t target) {
    Clock& c = clock();
    while (pass.next && *pass.next <= target) {
        c.virtualMicros = *pass.next;
        pass = runSourcesDueAt(c.virtualMicros);
    }
    if (c.virtualMicros == target) return;
    c.virtualMicros = target;
    // Nothing falls due up to the target; only a source still due waits to run there.
    if (pass.stillDue) runSourcesDueAt(target);
}

}  // namespace

void advanceMicros(uint64_t micros) {
    Clock& c = clock();
    if (!c.isVirtual) return;
    const uint64_t target = c.virtualMicros + micros;
    advanceAfter(runSourcesDueAt(c.virtualMicros), target);
}

void chargeQuantum() {
    if (clock().isVirtual && !clock().advancing) advanceMicros(kQuantumMicros);
}

// A device call right after a poll, a wait or another device call, with nothing due and no
// source changed since, finds what the last pass found; so do the calls after it. A
// transfer's calls between two waits thus cost one clock reading each, not a pass.
void runDueSources() {
    Clock& c = clock();
    if (c.advancing) return;
    const uint64_t now = nowMicros();
    if (!lastPassHoldsAt(now)) runSourcesDueAt(now);
    c.pollEntry = c.entries;
}

void waitUntil(uint64_t untilMicros) {
    Clock& c = clock();
    c.sameTickReads = 0;
    if (!c.isVirtual) {
        realWait(untilMicros);
        return;
    }
    const uint64_t now = c.virtualMicros;
    uint64_t until = std::max(untilMicros, now);
    const PassResult pass = lastPassHoldsAt(now) ? c.lastPass : runSourcesDueAt(now);
    if (pass.next) until = std::min(until, *pass.next);
    ++c.waits;
    if (until > now) advanceAfter(pass, until);
    c.pollEntry = c.entries;  // a wait ends with a pass, as a poll does
}

void idleStep() {
    const uint64_t now = nowMicros();
    waitUntil(now + (clock().isVirtual ? kVirtualIdleStep : kRealIdleCeiling));
}

void messageWait() {
    const uint64_t now = nowMicros();
    if (desktop().needsIdleSteps()) {
        idleStep();
        return;
    }
    waitUntil(now + kMessageWaitBound);
}

void idleStepUntilTick(uint32_t deadline) {
    const uint64_t now = nowMicros();
    const uint32_t ahead = deadline - tickAt(now);
    // A deadline reached already (or a moment ago, read as far ahead) waits for nothing.
    const uint64_t ticks = ahead == 0 || ahead > 0x7FFFFFFFu ? 0 : ahead;
    waitUntil(ticks == 0 ? now : (now / 1000 + ticks) * 1000);
}

void enteredPlatform() { ++clock().entries; }

void sourceChanged() {
    Clock& c = clock();
    c.quietUntil = 0;
    ++c.changes;
}

// The pass's other times stand; it only learns of the moved one if that is sooner. A time
// put off leaves the pass's earliest time as it was: a pass then finds nothing due.
void sourceMoved(std::optional<uint64_t> due) {
    Clock& c = clock();
    ++c.changes;
    if (c.quietUntil == 0 || !due || *due >= c.quietUntil) return;
    if (*due <= nowMicros()) {
        c.quietUntil = 0;
        return;
    }
    c.quietUntil = *due;
    c.lastPass.next = due;
}

// A poll right after another, or after a wait, costs its quantum without a pass while the
// earliest due source the last pass found is further away than that.
void chargePoll() {
    Clock& c = clock();
    const bool holds = c.isVirtual && lastPassHoldsAt(c.virtualMicros, kQuantumMicros);
    c.pollEntry = c.entries;
    if (holds) {
        c.virtualMicros += kQuantumMicros;
        return;
    }
    chargeQuantum();
}

uint32_t readTick() {
    Clock& c = clock();
    chargePoll();
    const uint32_t tick = tickAt(nowMicros());
    if (tick != c.lastTick) {
        c.lastTick = tick;
        c.sameTickReads = 1;
        return tick;
    }
    if (++c.sameTickReads <= kSpinReads) return tick;
    waitUntil(nextTickMicros());
    c.lastTick = tickAt(nowMicros());
    c.sameTickReads = 1;
    return c.lastTick;
}

uint64_t waitCount() { return clock().waits; }

void resetClock(const PlatformConfig& config) {
    Clock& c = clock();
    c.isVirtual = config.clock == ClockKind::Virtual;
    c.virtualMicros = 0;
    c.realOrigin = std::chrono::steady_clock::now();
    c.advancing = false;
    c.sources.clear();
    c.readySources.clear();
    c.waits = 0;
    c.sameTickReads = 0;
    c.quietUntil = 0;
    if (c.isVirtual) {
        c.startTick = config.virtualStart;
    } else {
        // The real tick count runs from the machine's monotonic clock, as "time since the
        // system started" does.
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        c.startTick = static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000 +
                                            static_cast<uint64_t>(ts.tv_nsec) / 1'000'000);
    }
    c.lastTick = c.startTick - 1;
}

}  // namespace brisk::platform

DWORD GetTickCount() {
    brisk::platform::ensureStarted();
    return brisk::platform::readTick();
}

void SystemIdle() {
    brisk::platform::ensureStarted();
    brisk::platform::idleStep();
    brisk::platform::desktop().idle();
}

void SystemIdleUntil(DWORD deadline) {
    brisk::platform::ensureStarted();
    brisk::platform::idleStepUntilTick(deadline);
    brisk::platform::desktop().idle();
}

namespace brisk {

void advanceVirtualTime(uint32_t ms) {
    platform::ensureStarted();
    platform::advanceMicros(static_cast<uint64_t>(ms) * 1000);
}

uint64_t platformMicros() {
    platform::ensureStarted();
    return platform::nowMicros();
}

}  // namespace brisk
