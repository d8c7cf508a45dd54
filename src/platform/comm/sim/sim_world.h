// The simulated serial world: the four UARTs, the lines between them and their peers, and
// the time at which the line that is running stands.
#pragma once

#include <cstdint>

#include "platform/comm/sim/uart.h"

namespace brisk::sim {

// COMk's UART, k in 1..4.
SimUart& uartOf(int port);
// Nanoseconds: the time of the event a line is handling, else the clock's time.
uint64_t simNowNs();
// While it lives, simNowNs reads `ns`.
class EventTime {
public:
    explicit EventTime(uint64_t ns);
    ~EventTime();
    EventTime(const EventTime&) = delete;
    EventTime& operator=(const EventTime&) = delete;

private:
    bool hadTime_;
    uint64_t previous_;
};
// True while a line handles one of its events.
bool handlingEvent();
bool recordingLines();

}  // namespace brisk::sim
