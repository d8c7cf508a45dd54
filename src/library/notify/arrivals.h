// The timer's look at the open ports: a port with bytes waiting is delivered to the client,
// by DDE EXECUTE when a partner exists, else by the arrival message.
#pragma once

#include <brisklane/platform.h>

#include <cstdint>

namespace brisk {

// COM1..COM4 in order, leaving out closed ports and the ports being dialled and
// transferring (kNoDevice when none).
void pollArrivals(int16_t dialPort, int16_t transferPort);
void pollPort(int16_t handle, uint16_t threshold);
// The heartbeat's condition: its tick can find something only while a port holds bytes or
// a line error to collect, or a delivery or threshold wait is in progress (busy). Every
// other tick would ask each port, find nothing and drop nothing, so it is not taken.
BOOL arrivalsPossible();

}  // namespace brisk
