// Timed waits against the tick count. Every limit is a deadline, start + limit in 32-bit
// arithmetic that wraps, reached when a fresh reading is at or past it (unsigned).
#include "stream/waits.h"

#include <brisklane/comm.h>

#include "core/library_state.h"
#include "ports/line_errors.h"

namespace brisk {
namespace {

constexpr uint32_t kOutputDrainLimit = 5000;
constexpr uint32_t kInputThresholdLimit = 30000;
constexpr uint32_t kInputCountLimit = 10000;
constexpr int16_t kOutputPollPause = 15;
constexpr int16_t kInputPollPause = 25;

bool reached(uint32_t deadline) { return GetTickCount() >= deadline; }

uint32_t deadlineAfter(uint32_t start, int16_t ms) {
    return start + static_cast<uint32_t>(static_cast<int32_t>(ms));  // sign-extended
}

// One message taken, translated and dispatched; the idle call when there was none.
void pumpOne() {
    MSG msg;
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    } else {
        yieldIdle();
    }
}

void waitInput(int16_t handle, uint16_t count, uint32_t limit) {
    LibraryState& s = state();
    const uint32_t deadline = GetTickCount() + limit;
    for (;;) {
        GetCommError(handle, &s.comStat);
        if (s.comStat.cbInQue >= count) return;
        if (reached(deadline)) return;
        pauseWhileBusy(kInputPollPause);
    }
}

}  // namespace

void pauseWhileBusy(int16_t ms) {
    const uint32_t deadline = deadlineAfter(GetTickCount(), ms);
    while (!reached(deadline) && state().busy) pumpOne();
}

void pauseAndPump(int16_t ms) {
    const uint32_t deadline = deadlineAfter(GetTickCount(), ms);
    while (!reached(deadline)) pumpOne();
}

void spinDelay(uint32_t ms) {
    const uint32_t deadline = GetTickCount() + ms;
    while (!reached(deadline)) {
    }
}

void yieldIdle() { SystemIdle(); }

void waitOutputDrained(int16_t handle) {
    LibraryState& s = state();
    const uint32_t deadline = GetTickCount() + kOutputDrainLimit;
    // The clock is tested before the first query, and the queue only after the first pause.
    while (!reached(deadline)) {
        if (s.errorCounting) countLineErrors(handle);
        pauseWhileBusy(kOutputPollPause);
        GetCommError(handle, &s.comStat);
        if (s.comStat.cbOutQue == 0) return;
    }
}

void waitInputThreshold(int16_t handle, uint16_t count) {
    waitInput(handle, count, kInputThresholdLimit);
}

void waitInputCount(int16_t handle, uint16_t count) { waitInput(handle, count, kInputCountLimit); }

}  // namespace brisk
