#include "platform/comm/sim/event_time.h"

#include <optional>

#include "platform/clock/scheduler.h"

namespace brisk::sim {
namespace {

struct WorldTime {
    bool recording = true;
    std::optional<uint64_t> eventNs;
};

WorldTime& worldTime() {
    static WorldTime theTime;
    return theTime;
}

}  // namespace

uint64_t simNowNs() {
    const WorldTime& w = worldTime();
    return w.eventNs ? *w.eventNs : platform::nowMicros() * 1000;
}

EventTime::EventTime(uint64_t ns)
    : hadTime_(worldTime().eventNs.has_value()), previous_(worldTime().eventNs.value_or(0)) {
    worldTime().eventNs = ns;
}

EventTime::~EventTime() {
    if (hadTime_) {
        worldTime().eventNs = previous_;
    } else {
        worldTime().eventNs.reset();
    }
}

bool handlingEvent() { return worldTime().eventNs.has_value(); }

bool recordingLines() { return worldTime().recording; }

void setRecordingLines(bool on) { worldTime().recording = on; }

void resetEventTime() { worldTime() = WorldTime{}; }

}  // namespace brisk::sim
