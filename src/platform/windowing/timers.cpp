#include "platform/windowing/timers.h"

#include <algorithm>
#include <optional>

#include "platform/clock/scheduler.h"
#include "platform/system.h"
#include "platform/windowing/message_filter.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {
namespace {

struct Timer {
    HWND window;
    UINT id;
    UINT periodMs;
    TIMERPROC proc;
    uint64_t due;  // next expiry, system microseconds
    bool pending = false;
    uint64_t pendingSince = 0;  // the expiry that made the tick pending
    // A timer with a condition expires only while the condition holds. While it does not,
    // the timer is out of the clock's sources' times altogether; when it holds again the
    // timer is due at the first point of its period's grid at or after that moment (it
    // was armed then), as if none of the expiries in between had been skipped.
    BOOL (*wanted)() = nullptr;
    bool armed = true;
};

class TimerTable : public WakeSource {
public:
    // In the order they were set; mutable because asking for the next due time settles
    // whether a timer with a condition is armed.
    mutable std::vector<Timer> timers;

    std::optional<uint64_t> nextDue() const override {
        std::optional<uint64_t> earliest;
        for (Timer& t : timers) {
            if (!expires(t)) continue;
            if (!earliest || t.due < *earliest) earliest = t.due;
        }
        return earliest;
    }

    void runDue(uint64_t now) override {
        for (Timer& t : timers) {
            if (!expires(t) || t.due > now) continue;
            if (!t.pending) {
                t.pending = true;
                t.pendingSince = t.due;
            }
            // Missed expiries are not kept: the next one is the first still ahead.
            const uint64_t period = periodMicros(t);
            t.due += ((now - t.due) / period + 1) * period;
        }
    }

    // Whether the timer expires now; a condition that has just come to hold arms the timer
    // at the first point of its grid from now on. Reading the clock is no system call.
    static bool expires(Timer& t) {
        if (t.wanted == nullptr) return true;
        if (!t.wanted()) {
            t.armed = false;
            return false;
        }
        if (!t.armed) {
            t.armed = true;
            const uint64_t now = nowMicros();
            if (t.due < now) {
                const uint64_t period = periodMicros(t);
                t.due += (now - t.due + period - 1) / period * period;
            }
        }
        return true;
    }

    static uint64_t periodMicros(const Timer& t) {
        // A period of 0 runs as fast as the timer can: once a millisecond.
        return static_cast<uint64_t>(std::max<UINT>(t.periodMs, 1)) * 1000;
    }
};

TimerTable& table() {
    static TimerTable theTable;
    return theTable;
}

Timer* find(HWND window, UINT id) {
    for (Timer& t : table().timers) {
        if (t.window == window && t.id == id) return &t;
    }
    return nullptr;
}

}  // namespace

bool takeTimer(MSG& msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    TimerTable& t = table();
    t.runDue(nowMicros());
    Timer* chosen = nullptr;
    for (Timer& timer : t.timers) {
        if (!timer.pending || !passesFilter(timer.window, WM_TIMER, window, filterMin, filterMax)) {
            continue;
        }
        if (chosen == nullptr || timer.pendingSince < chosen->pendingSince) chosen = &timer;
    }
    if (chosen == nullptr) return false;
    msg = MSG{chosen->window, WM_TIMER, chosen->id, 0, messageTime(), POINT{0, 0}};
    if (remove) chosen->pending = false;
    return true;
}

TIMERPROC timerProcOf(HWND window, UINT id) {
    const Timer* timer = find(window, id);
    return timer == nullptr ? nullptr : timer->proc;
}

void killTimersOf(HWND window) {
    std::erase_if(table().timers, [&](const Timer& t) { return t.window == window; });
}

std::vector<TimerInfo> timerList() {
    std::vector<TimerInfo> list;
    for (const Timer& t : table().timers) list.push_back(TimerInfo{t.window, t.id, t.periodMs});
    return list;
}

void resetTimers() {
    TimerTable& t = table();
    t.timers.clear();
    // The clock may or may not have dropped its sources in its own reset; be there once.
    removeWakeSource(&t);
    addWakeSource(&t);
}

}  // namespace brisk::platform::windowing

using namespace brisk::platform::windowing;

UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC proc) {
    brisk::platform::ensureStarted();
    if (findWindow(window) == nullptr) return 0;
    Timer fresh{window, id, milliseconds, proc, 0};
    fresh.due = brisk::platform::nowMicros() + TimerTable::periodMicros(fresh);
    if (Timer* existing = find(window, id)) {
        *existing = fresh;
    } else {
        table().timers.push_back(fresh);
    }
    return id;
}

BOOL SetTimerCondition(HWND window, UINT id, BOOL (*wanted)(void)) {
    brisk::platform::ensureStarted();
    Timer* timer = find(window, id);
    if (timer == nullptr) return FALSE;
    timer->wanted = wanted;
    timer->armed = false;
    brisk::platform::sourceChanged();
    return TRUE;
}

BOOL KillTimer(HWND window, UINT id) {
    brisk::platform::ensureStarted();
    auto& timers = table().timers;
    const auto before = timers.size();
    std::erase_if(timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    return timers.size() != before ? TRUE : FALSE;
}
