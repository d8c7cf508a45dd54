// Sending: the bytes are handed to the transmit queue piece by piece, each accepted piece
// followed by the wait for the queue to empty. busy is set throughout, so the waits pump
// and the arrival check stays out of the way.
#include <brisklane/comm.h>
#include <brisklane/serial.h>

#include "core/library_state.h"
#include "monitor/monitor.h"
#include "ports/line_errors.h"
#include "stream/waits.h"

namespace brisk {
namespace {

// A transmit queue that accepts nothing for this long (a line held by flow control, a
// device that takes no bytes) ends the send with the count queued so far.
constexpr uint32_t kStallLimit = 5000;

}  // namespace
}  // namespace brisk

using namespace brisk;

extern "C" int16_t SERIALSEND(int16_t handle, const void* buffer, int16_t length) {
    LibraryState& s = state();
    s.busy = 1;
    if (buffer == nullptr || length < 0) length = 0;
    const auto* position = buffer != nullptr ? static_cast<const uint8_t*>(buffer)
                                             : reinterpret_cast<const uint8_t*>("");
    int16_t stillToSend = length;
    int16_t sum = 0;
    uint32_t lastProgress = GetTickCount();
    do {
        int16_t n = WriteComm(handle, position, stillToSend);
        if (n < 0) {
            n = static_cast<int16_t>(-n);  // queued, with a line error pending
            if (!s.errorCounting) clearLineError(handle);
        }
        if (n > 0) {
            waitOutputDrained(handle);
            sum = static_cast<int16_t>(sum + n);
            lastProgress = GetTickCount();
        }
        if (s.monitorEnabled) logTraffic(position, static_cast<uint32_t>(stillToSend));
        position += n;
        stillToSend = static_cast<int16_t>(stillToSend - n);
        if (n == 0 && stillToSend > 0) {
            if (timeElapsed(lastProgress, kStallLimit)) break;
            waitOutputDrained(handle);
        }
    } while (stillToSend > 0);
    s.busy = 0;
    return sum;
}
