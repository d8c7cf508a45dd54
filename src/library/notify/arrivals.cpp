#include "library/notify/arrivals.h"

#include <brisklane/comm.h>

#include "library/core/library_state.h"
#include "library/notify/dde_link.h"
#include "library/ports/line_errors.h"
#include "library/stream/waits.h"

namespace brisk {

void pollArrivals(int16_t dialPort, int16_t transferPort) {
    LibraryState& s = state();
    // busy is not tested between the slots: in DDE mode every port with bytes gets its own
    // EXECUTE in the same tick.
    for (const PortSlot& slot : s.PortTable) {
        const int16_t handle = slot.portHandle;
        if (handle >= 0 && handle != dialPort && handle != transferPort) {
            pollPort(handle, static_cast<uint16_t>(slot.notifyThreshold));
        }
    }
}

BOOL arrivalsPossible() {
    const LibraryState& s = state();
    if (s.busy) return TRUE;
    for (const PortSlot& slot : s.PortTable) {
        if (slot.portHandle >= 0 && CommPending(slot.portHandle)) return TRUE;
    }
    return FALSE;
}

void pollPort(int16_t handle, uint16_t threshold) {
    LibraryState& s = state();
    LineErrors& line = lineErrors();
    // Line errors pending here are collected and dropped, whatever errorCounting says.
    GetCommError(handle, &line.comStat);
    if (line.comStat.cbInQue == 0) return;
    s.busy = 1;
    s.currentPort = handle;
    if (line.comStat.cbInQue < threshold) waitInputThreshold(handle, threshold);

    if (ddeLink().ddePartner != 0) {
        // The delivery lasts until the client's receive call that returns 0.
        postExecute(ddeLink().commandText);
        return;
    }
    if (s.notifyWindow != 0) {
        GetCommError(s.currentPort, &line.comStat);
        SendMessage(s.notifyWindow, s.notifyMessage, static_cast<WPARAM>(s.currentPort),
                    MAKELPARAM(line.comStat.cbInQue, 0));
    }
    // Told or not, the delivery ends with the tick; bytes not read are found again.
    s.busy = 0;
}

}  // namespace brisk
