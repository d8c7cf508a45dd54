// The simulated serial world: the four UARTs, the lines between them and their peers (the
// time at which the world stands is in event_time.h).
#pragma once

#include "platform/comm/sim/uart.h"

namespace brisk::sim {

// COMk's UART, k in 1..4.
SimUart& uartOf(int port);

}  // namespace brisk::sim
