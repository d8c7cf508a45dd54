// The port table: closing a port and setting its arrival threshold.
#include <brisklane/comm.h>
#include <brisklane/serial.h>

#include "library/core/library_state.h"

using namespace brisk;

extern "C" int16_t SERIALCLOSEPORT(int16_t handle) {
    for (PortSlot& slot : state().PortTable) {
        if (slot.portHandle >= 0 && slot.portHandle == handle) slot.portHandle = kNoDevice;
    }
    // The device is asked even when no slot holds the handle: the client may close a port
    // that a refused second start-up took out of the table.
    return CloseComm(handle) == 0 ? 0 : -1;
}

extern "C" int16_t SERIALNOTIFICATION(int16_t handle, int16_t threshold) {
    if (threshold <= 0) threshold = 1;
    // No test that the slot is open: -1 sets the threshold of every closed slot.
    for (PortSlot& slot : state().PortTable) {
        if (slot.portHandle == handle) slot.notifyThreshold = threshold;
    }
    return 1;
}
