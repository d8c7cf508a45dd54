// The system clock (real or virtual) and the wake sources that fall due on it.
#include "platform/scheduler.h"

#include <time.h>

#include <algorithm>
#include <chrono>

#include "platform/system.h"

namespace brisk::platform {

namespace {

constexpr uint64_t kIdleStepMicros = 1000;  // an idle step never waits longer than 1 ms
constexpr int kMaxDuePasses = 16;           // bound on sources that re-arm at the same time

struct Clock {
    bool isVirtual = false;
    uint32_t startTick = 0;
    uint64_t virtualMicros = 0;
    std::chrono::steady_clock::time_point realOrigin = std::chrono::steady_clock::now();
    bool advancing = false;  // a source runs inside an advance: clock reads cost nothing
    std::vector<WakeSource*> sources;
};

Clock& clock() {
    static Clock theClock;
    return theClock;
}

// Earliest due time among the sources, optionally only those due after `after`.
std::optional<uint64_t> earliestDue(std::optional<uint64_t> after) {
    std::optional<uint64_t> best;
    for (WakeSource* source : clock().sources) {
        const std::optional<uint64_t> due = source->nextDue();
        if (!due || (after && *due <= *after)) continue;
        if (!best || *due < *best) best = due;
    }
    return best;
}

void runSourcesDueAt(uint64_t now) {
    Clock& c = clock();
    const bool wasAdvancing = c.advancing;
    c.advancing = true;
    for (int pass = 0; pass < kMaxDuePasses; ++pass) {
        // A snapshot: a source may add or remove sources while it runs.
        const std::vector<WakeSource*> snapshot = c.sources;
        bool ran = false;
        for (WakeSource* source : snapshot) {
            if (std::find(c.sources.begin(), c.sources.end(), source) == c.sources.end()) continue;
            const std::optional<uint64_t> due = source->nextDue();
            if (due && *due <= now) {
                source->runDue(now);
                // A source that stays due without progress (a timer waiting for the pump)
                // must not hold the clock: it is run once per pass at most.
                const std::optional<uint64_t> after = source->nextDue();
                ran = ran || !after || *after != *due;
            }
        }
        if (!ran) break;
    }
    c.advancing = wasAdvancing;
}

void realIdleWait(uint64_t now) {
    std::vector<pollfd> fds;
    for (WakeSource* source : clock().sources) source->pollFds(fds);
    uint64_t wait = kIdleStepMicros;
    if (const std::optional<uint64_t> due = earliestDue(now)) wait = std::min(wait, *due - now);
    timespec timeout{0, static_cast<long>(wait * 1000)};
    ppoll(fds.data(), fds.size(), &timeout, nullptr);
}

}  // namespace

void addWakeSource(WakeSource* source) {
    auto& sources = clock().sources;
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) {
        sources.push_back(source);
    }
}

void removeWakeSource(WakeSource* source) {
    auto& sources = clock().sources;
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

void advanceMicros(uint64_t micros) {
    Clock& c = clock();
    if (!c.isVirtual) return;
    const uint64_t target = c.virtualMicros + micros;
    while (const std::optional<uint64_t> due = earliestDue(c.virtualMicros)) {
        if (*due > target) break;
        c.virtualMicros = *due;
        runSourcesDueAt(c.virtualMicros);
    }
    c.virtualMicros = target;
    runSourcesDueAt(target);
}

void chargeQuantum() {
    if (clock().isVirtual && !clock().advancing) advanceMicros(kQuantumMicros);
}

void runDueSources() {
    if (!clock().advancing) runSourcesDueAt(nowMicros());
}

void idleStep() {
    Clock& c = clock();
    const uint64_t now = nowMicros();
    if (c.isVirtual) {
        uint64_t step = kIdleStepMicros;
        if (const std::optional<uint64_t> due = earliestDue(now)) step = std::min(step, *due - now);
        advanceMicros(step);
    } else {
        realIdleWait(now);
        runDueSources();
    }
}

void resetClock(const PlatformConfig& config) {
    Clock& c = clock();
    c.isVirtual = config.clock == ClockKind::Virtual;
    c.virtualMicros = 0;
    c.realOrigin = std::chrono::steady_clock::now();
    c.advancing = false;
    c.sources.clear();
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
}

}  // namespace brisk::platform

DWORD GetTickCount() {
    brisk::platform::ensureStarted();
    brisk::platform::chargeQuantum();
    return brisk::platform::tickAt(brisk::platform::nowMicros());
}

void SystemIdle() {
    brisk::platform::ensureStarted();
    brisk::platform::idleStep();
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
