// Timed waits against the tick count. Each wait reads the clock once on entry and ends when
// a fresh reading shows its limit passed since then.
#include "library/stream/waits.h"

#include <brisklane/comm.h>

#include "library/core/library_state.h"
#include "library/ports/line_errors.h"

namespace brisk {
namespace {

constexpr uint32_t kOutputDrainLimit = 5000;
constexpr uint32_t kInputThresholdLimit = 30000;
constexpr uint32_t kInputCountLimit = 10000;
constexpr int16_t kOutputPollPause = 15;
constexpr int16_t kInputPollPause = 25;

// A pause of a negative time ends at once, as one of zero does.
uint32_t pauseLimit(int16_t ms) { return ms > 0 ? static_cast<uint32_t>(ms) : 0; }

// The bytes waiting when the wait ended.
uint16_t waitInput(int16_t handle, uint16_t count, uint32_t limit) {
    LibraryState& s = state();
    LineErrors& line = lineErrors();
    const uint32_t start = GetTickCount();
    for (;;) {
        const bool lost = queryStatusLost(handle);
        if (line.comStat.cbInQue >= count || lost) return line.comStat.cbInQue;
        if (timeElapsed(start, limit)) return line.comStat.cbInQue;
        // Without busy the wait pumps nothing; it sleeps until a byte can have arrived (a
        // line event, the device readable) or the limit, and asks again: the same answers
        // at the same ticks as asking back to back, without waking every tick.
        if (s.busy) {
            pauseWhileBusy(kInputPollPause);
        } else {
            yieldIdle(start + limit);
        }
    }
}

}  // namespace

void pumpOne(uint32_t deadline) {
    MSG msg;
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    } else {
        yieldIdle(deadline);
    }
}

bool timeElapsed(uint32_t start, uint32_t limit) { return GetTickCount() - start >= limit; }

void pauseWhileBusy(int16_t ms) {
    const uint32_t start = GetTickCount();
    const uint32_t limit = pauseLimit(ms);
    while (!timeElapsed(start, limit) && state().busy) pumpOne(start + limit);
}

void pauseAndPump(int16_t ms) {
    const uint32_t start = GetTickCount();
    const uint32_t limit = pauseLimit(ms);
    while (!timeElapsed(start, limit)) pumpOne(start + limit);
}

// The clock readings sleep between ticks (the platform's own rule), so the thread is held
// for the whole time without spinning.
void spinDelay(uint32_t ms) {
    const uint32_t start = GetTickCount();
    while (!timeElapsed(start, ms)) {
    }
}

void yieldIdle(uint32_t deadline) { SystemIdleUntil(deadline); }

bool queryStatusLost(int16_t handle) {
    return (static_cast<UINT>(GetCommError(handle, &lineErrors().comStat)) & CE_IOE) != 0;
}

void waitOutputDrained(int16_t handle) {
    LineErrors& line = lineErrors();
    const uint32_t start = GetTickCount();
    // The clock is tested before the first query, and the queue only after the first pause.
    while (!timeElapsed(start, kOutputDrainLimit)) {
        if (line.errorCounting) countLineErrors(handle);
        pauseWhileBusy(kOutputPollPause);
        GetCommError(handle, &line.comStat);
        if (line.comStat.cbOutQue == 0) return;
    }
}

void waitInputThreshold(int16_t handle, uint16_t count) {
    waitInput(handle, count, kInputThresholdLimit);
}

uint16_t waitInputCount(int16_t handle, uint16_t count) {
    return waitInput(handle, count, kInputCountLimit);
}

}  // namespace brisk
