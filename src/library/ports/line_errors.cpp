// Collecting pending line errors: silently, or counted by kind.
#include "library/ports/line_errors.h"

#include <brisklane/comm.h>

#include "library/core/library_state.h"

namespace brisk {
namespace {

constexpr int16_t kAllEvents = static_cast<int16_t>(0xFFFF);

void countUp(int16_t& counter) {
    counter = static_cast<int16_t>(static_cast<uint16_t>(counter) + 1);  // wraps to -32768
}

}  // namespace

LineErrors& lineErrors() {
    static LineErrors theLineErrors;
    return theLineErrors;
}

void clearLineError(int16_t handle) {
    GetCommError(handle, nullptr);
    GetCommEventMask(handle, kAllEvents);
}

void countLineErrors(int16_t handle) {
    const UINT errors = static_cast<UINT>(GetCommError(handle, nullptr));
    ErrorCounters& c = lineErrors().errorCounters;
    // A mode error says the other bits mean nothing: it alone is counted.
    if (errors & CE_MODE) {
        countUp(c.modeNotSupported);
    } else {
        if (errors & CE_BREAK) countUp(c.breakConditions);
        if (errors & CE_CTSTO) countUp(c.ctsTimeouts);
        if (errors & CE_DSRTO) countUp(c.dsrTimeouts);
        if (errors & CE_FRAME) countUp(c.framingErrors);
        if (errors & CE_OVERRUN) countUp(c.overruns);
        if (errors & CE_RXOVER) countUp(c.receiveOverflows);
        if (errors & CE_RXPARITY) countUp(c.parityErrors);
        if (errors & CE_TXFULL) countUp(c.transmitQueueFull);
    }
    GetCommEventMask(handle, kAllEvents);
}

void collectLineError(int16_t handle) {
    if (lineErrors().errorCounting) {
        countLineErrors(handle);
    } else {
        clearLineError(handle);
    }
}

}  // namespace brisk
