#include <brisklane/comm.h>
#include <brisklane/serial.h>

#include "library/core/reporting.h"
#include "library/modem/modem.h"
#include "library/stream/waits.h"

namespace brisk {

void hangUpPulse(int16_t handle) {
    // A modem set to hang up on DTR sees the drop; the results are of no use here.
    EscapeCommFunction(handle, CLRDTR);
    spinDelay(200);
    EscapeCommFunction(handle, SETDTR);
    spinDelay(50);
}

}  // namespace brisk

int16_t SERIALMODEMHANGUP(int16_t handle) {
    if (!brisk::isStarted()) {
        brisk::notStartedReply();
        return -1;
    }
    brisk::hangUpPulse(handle);
    return 1;
}
