// Collecting the line errors a device holds pending: silently, or counted by kind.
#pragma once

#include <brisklane/comm.h>

#include <cstdint>

namespace brisk {

struct ErrorCounters {
    int16_t modeNotSupported = 0;
    int16_t breakConditions = 0;
    int16_t ctsTimeouts = 0;
    int16_t dsrTimeouts = 0;
    int16_t framingErrors = 0;
    int16_t overruns = 0;
    int16_t receiveOverflows = 0;
    int16_t parityErrors = 0;
    int16_t transmitQueueFull = 0;
};

// The line error accounting, from load to unload, and the status last read by a query of
// the library's waits and polls.
struct LineErrors {
    int16_t errorCounting = 0;  // count line errors by kind instead of clearing them
    ErrorCounters errorCounters;
    COMSTAT comStat = {};
};

LineErrors& lineErrors();

void clearLineError(int16_t handle);
void countLineErrors(int16_t handle);
// After a read or write that moved fewer bytes than asked or reported an error: clear or
// count, as errorCounting says.
void collectLineError(int16_t handle);

}  // namespace brisk
