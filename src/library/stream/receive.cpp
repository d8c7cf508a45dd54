// Receiving during a delivery: each call reads what waits, at most the client's count; the
// first call that finds nothing ends the delivery.
#include <brisklane/comm.h>
#include <brisklane/serial.h>

#include <cstdio>

#include "library/core/library_state.h"
#include "library/monitor/monitor.h"
#include "library/ports/line_errors.h"
#include "library/stream/waits.h"

namespace brisk {
namespace {

constexpr int16_t kEmptyPause = 10;
constexpr int16_t kMorePause = 50;   // lets more bytes come before the client calls again
constexpr size_t kPortTextSize = 7;  // "-32768" and its NUL

void endDelivery() {
    state().currentPort = kNoDevice;
    state().busy = 0;
}

int16_t readAvailable(void* buffer, int16_t maxCount) {
    LibraryState& s = state();
    LineErrors& line = lineErrors();
    const bool lost = queryStatusLost(s.currentPort);
    if (line.comStat.cbInQue == 0) {
        pauseWhileBusy(kEmptyPause);
        endDelivery();
        return 0;
    }
    uint16_t n = static_cast<uint16_t>(maxCount);
    if (n > line.comStat.cbInQue) n = line.comStat.cbInQue;
    // The driver reads nothing into a null buffer: like a count of 0, that ends the delivery.
    int16_t r = ReadComm(s.currentPort, buffer, static_cast<int16_t>(n));
    if (r < 0) {
        r = static_cast<int16_t>(-r);  // read, with a line error pending
        if (!line.errorCounting) clearLineError(s.currentPort);
    }
    if (line.errorCounting) countLineErrors(s.currentPort);
    if (s.monitorEnabled && r > 0) logTraffic(buffer, static_cast<uint32_t>(r));
    if (r != 0) {
        // No more bytes can come from a lost device: the client may read the rest at once.
        if (!lost) pauseWhileBusy(kMorePause);
    } else {
        endDelivery();
    }
    return r;
}

}  // namespace
}  // namespace brisk

using namespace brisk;

extern "C" int16_t SERIALRECEIVE(char* portText, void* buffer, int16_t maxCount) {
    // The port as it is when the call begins: the call that ends the delivery still says it.
    if (portText != nullptr) {
        std::snprintf(portText, kPortTextSize, "%d", state().currentPort);
    }
    return readAvailable(buffer, maxCount);
}

extern "C" int16_t SERIALRECEIVEHWND(void* buffer, int16_t maxCount) {
    return readAvailable(buffer, maxCount);
}
