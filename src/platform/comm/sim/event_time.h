// The time at which the simulated world stands, for its UARTs, lines and peers: the time of
// the event a line is handling, else the clock's; and whether the lines keep their record.
#pragma once

#include <cstdint>

namespace brisk::sim {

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
void setRecordingLines(bool on);

// No event in hand, the lines recording: as in a fresh world.
void resetEventTime();

}  // namespace brisk::sim
