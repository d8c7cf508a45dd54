// A simulated line between two ends: a cable between two UARTs, a UART and a peer, or a
// UART and nothing. Each way of the line paces its sender's frames, keeps them as a
// waveform and hands them to the far end at the time they are complete. The line is a
// wake source, so the clock stops at every byte time.
#pragma once

#include <memory>
#include <optional>

#include "platform/clock/scheduler.h"
#include "platform/comm/sim/line_end.h"
#include "platform/comm/sim/waveform.h"

namespace brisk::sim {

class Line final : public platform::WakeSource {
public:
    // `far` may be null (a line to nowhere); `owned` is an end the line keeps alive.
    Line(LineEnd& near, LineEnd* far, std::unique_ptr<LineEnd> owned = nullptr);
    ~Line() override;
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    LineEnd* farEnd(const LineEnd& end) const;
    // `from` may have something to send from `ns` on.
    void kick(const LineEnd& from, uint64_t ns);
    // A break ends with the line high for a bit at `baud` before the next frame may start.
    void setBreak(const LineEnd& from, bool on, uint64_t ns, uint32_t baud);
    // Handles what is due by now, unless the line is inside an event already (which goes on
    // to handle it): a kick from a driver call must not leave a byte due in the past.
    void settle();
    // Frames `from` has on the wire that have not yet reached the far end.
    size_t inFlightFrom(const LineEnd& from) const;

    std::optional<uint64_t> nextDue() const override;
    void runDue(uint64_t now) override;
    std::optional<uint64_t> nextDueAfterRun() const override;

private:
    // Frame times of one sender: back-to-back frames at one rate count from one origin,
    // so that no rounding accumulates over a long stream.
    struct Pacer {
        uint64_t freeNs = 0;
        uint64_t originNs = 0;
        uint64_t halfBits = 0;
        uint32_t baud = 0;
        // Places a frame at `earliestNs` or when the line is free; returns its start.
        uint64_t place(uint64_t earliestNs, uint32_t frameBaud, uint32_t frameHalfBits);
    };
    struct Way {
        LineEnd* from = nullptr;
        LineEnd* to = nullptr;
        Waveform wave;
        Pacer pacer;
        uint64_t earliestNs = 0;
        UartReceiver receiver{0};
        bool breakHeld = false;
        // The way's next start and arrival as last worked out; kNever: none. An event on
        // the way clears its own; a kick clears the kicked end's start and the arrivals at
        // it (a framing change moves those too), a break both ways'.
        mutable std::optional<uint64_t> nextStart;
        mutable std::optional<uint64_t> nextArrival;
    };
    enum class Kind { Start, Arrival, Wake };
    struct Event {
        uint64_t ns = kNever;  // kNever: no event
        Kind kind = Kind::Start;
        int index = 0;  // the way, or for a wake the end
    };

    Way& wayFrom(const LineEnd& from);
    const Way& wayFrom(const LineEnd& from) const;
    // kNever where the way has nothing to start or to deliver.
    uint64_t startNs(const Way& way) const;
    uint64_t arrivalNs(const Way& way) const;
    Event nextEvent() const;
    const Event& waysEvent() const;
    static std::optional<uint64_t> dueAt(const Event& event);
    void consider(Event& best, uint64_t ns, Kind kind, int index) const;
    void forgetNextEvents();
    void forgetNextEventsOf(const LineEnd& end);
    void start(Way& way, uint64_t ns);
    void arrive(Way& way, uint64_t ns);
    void deliver(Way& way, Reading byte, uint64_t ns);
    // A line with nothing to do and no peer to ask leaves the clock's sources until a kick
    // or a break gives it an event again, so that an idle line costs the clock nothing.
    void updateRegistration();

    Way ways_[2];
    std::unique_ptr<LineEnd> owned_;
    int ownedWay_ = 1;  // the way the kept end sends on
    // Only a kick (new bytes, a hold released, a framing change), a break or an event can
    // make a start or an arrival earlier; an event put off (a hold, a flush) is found out
    // when it is handled.
    uint64_t positionNs_;  // events are handled in time order from here on
    bool registered_ = true;
    Event afterRun_;  // the next event as the last run left it
    mutable std::optional<Event> waysEvent_;  // waysEvent() as last worked out
};

}  // namespace brisk::sim
