// Timed waits against the tick count. The pauses pump the thread's messages so that the
// library's windows and the client's stay alive and may call back into the library.
#pragma once

#include <cstdint>

namespace brisk {

// True once `limit` ms have passed since the tick count `start`. Counted as time passed, so
// that a wait begun just below 2^32 lasts its full limit across the wrap.
bool timeElapsed(uint32_t start, uint32_t limit);

// One message taken, translated and dispatched; the idle call when there was none, which
// sleeps no further than the tick `deadline`.
void pumpOne(uint32_t deadline);
void pauseWhileBusy(int16_t ms);  // pumps while busy is set; ends early when it clears
void pauseAndPump(int16_t ms);    // pumps for the whole time
void spinDelay(uint32_t ms);      // reads the clock and nothing else
// Gives the processor away until something can happen, but not past the tick `deadline`.
void yieldIdle(uint32_t deadline);
// The status query of the waits and polls: GetCommError into comStat, its error bits
// dropped. True when they show the device lost (CE_IOE, which a lost device keeps pending):
// nothing will arrive or leave any more, so no wait for the queues outlasts it.
bool queryStatusLost(int16_t handle);

void waitOutputDrained(int16_t handle);                   // up to 5000 ms
// The input waits end early when the device is lost.
void waitInputThreshold(int16_t handle, uint16_t count);  // up to 30000 ms
// Up to 10000 ms; the bytes waiting when it ended (the count, or fewer).
uint16_t waitInputCount(int16_t handle, uint16_t count);

}  // namespace brisk
