// The timer's look at the open ports: a port with bytes waiting is delivered to the client,
// by DDE EXECUTE when a partner exists, else by the arrival message.
#pragma once

#include <cstdint>

namespace brisk {

// COM1..COM4 in order, leaving out closed ports and the ports being dialled or transferring.
void pollArrivals();
void pollPort(int16_t handle, uint16_t threshold);

}  // namespace brisk
