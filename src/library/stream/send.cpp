// Sending: the bytes are handed to the transmit queue piece by piece, each accepted piece
// followed by the wait for the queue to empty. busy is set throughout, so the waits pump
// and the arrival check stays out of the way.
#include <brisklane/comm.h>
#include <brisklane/serial.h>

#include "library/core/library_state.h"
#include "library/monitor/monitor.h"
#include "library/ports/line_errors.h"
#include "library/stream/waits.h"

using namespace brisk;

extern "C" int16_t SERIALSEND(int16_t handle, const void* buffer, int16_t length) {
    LibraryState& s = state();
    LineErrors& line = lineErrors();
    s.busy = 1;
    // A negative length, or no buffer, sends nothing: the one write is of 0 bytes.
    if (buffer == nullptr || length < 0) length = 0;
    const auto* position = static_cast<const uint8_t*>(buffer);
    int16_t stillToSend = length;
    int16_t sum = 0;
    bool stalled = false;
    do {
        int16_t n = WriteComm(handle, position, stillToSend);
        if (n < 0) {
            n = static_cast<int16_t>(-n);  // queued, with a line error pending
            if (!line.errorCounting) clearLineError(handle);
        }
        if (n > 0) {
            waitOutputDrained(handle);
            sum = static_cast<int16_t>(sum + n);
        }
        if (s.monitorEnabled) logTraffic(position, static_cast<uint32_t>(stillToSend));
        position += n;
        stillToSend = static_cast<int16_t>(stillToSend - n);
        // A write that queues nothing (a queue held full by flow control, a device that
        // takes no bytes) gets one drain wait; when the next write queues nothing either,
        // the send ends with what was queued.
        if (n == 0 && stillToSend > 0) {
            if (stalled) break;
            stalled = true;
            waitOutputDrained(handle);
        } else {
            stalled = false;
        }
    } while (stillToSend > 0);
    s.busy = 0;
    return sum;
}
