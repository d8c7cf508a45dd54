#include "platform/comm/sim/line.h"

#include <algorithm>
#include <vector>

#include "platform/comm/sim/event_time.h"
#include "platform/comm/sim/line_noise.h"

namespace brisk::sim {
namespace {

// Past this many half bits a stream takes a fresh origin (a far smaller error than a
// nanosecond per frame, and no overflow).
constexpr uint64_t kOriginSpan = 1'000'000'000;

}  // namespace

uint64_t Line::Pacer::place(uint64_t earliestNs, uint32_t frameBaud, uint32_t frameHalfBits) {
    const uint64_t start = std::max(freeNs, earliestNs);
    if (start != freeNs || frameBaud != baud || halfBits > kOriginSpan) {
        originNs = start;
        halfBits = 0;
        baud = frameBaud;
    }
    halfBits += frameHalfBits;
    freeNs = originNs + halfBitsNs(halfBits, baud);
    return start;
}

Line::Line(LineEnd& near, LineEnd* far, std::unique_ptr<LineEnd> owned)
    : owned_(std::move(owned)), positionNs_(simNowNs()) {
    ways_[0].from = &near;
    ways_[0].to = far;
    ways_[1].from = far;
    ways_[1].to = &near;
    ownedWay_ = ways_[1].from == owned_.get() ? 1 : 0;
    for (Way& way : ways_) {
        way.earliestNs = positionNs_;
        way.pacer.freeNs = positionNs_;
        way.receiver = UartReceiver(positionNs_);
    }
    platform::addWakeSource(this);
}

Line::~Line() { platform::removeWakeSource(this); }

LineEnd* Line::farEnd(const LineEnd& end) const {
    return ways_[0].from == &end ? ways_[0].to : ways_[1].to;
}

Line::Way& Line::wayFrom(const LineEnd& from) {
    return ways_[0].from == &from ? ways_[0] : ways_[1];
}

const Line::Way& Line::wayFrom(const LineEnd& from) const {
    return ways_[0].from == &from ? ways_[0] : ways_[1];
}

void Line::kick(const LineEnd& from, uint64_t ns) {
    Way& way = wayFrom(from);
    way.earliestNs = std::max(way.earliestNs, ns);
    forgetNextEventsOf(from);
    updateRegistration();
    if (handlingEvent()) {
        platform::sourceChanged();  // the pass that handles the event asks again
        return;
    }
    runDue(platform::nowMicros());
    // Settled, the line's next event is the only thing the kick moved; what its events did
    // to others (bytes delivered to a port) they told of themselves.
    platform::sourceMoved(nextDueAfterRun());
}

void Line::updateRegistration() {
    const bool wanted = owned_ != nullptr || nextEvent().ns != kNever;
    if (wanted == registered_) return;
    registered_ = wanted;
    if (wanted) {
        platform::addWakeSource(this);
    } else {
        platform::removeWakeSource(this);
    }
}

void Line::settle() {
    if (!handlingEvent()) runDue(platform::nowMicros());
}

void Line::forgetNextEvents() {
    for (Way& way : ways_) {
        way.nextStart.reset();
        way.nextArrival.reset();
    }
    waysEvent_.reset();
}

// What a kick tells of (new bytes, a hold released, the end's framing) moves the kicked
// end's starts and, through the framing it samples with, the arrivals at it; the frames
// on the other way are already placed and its sender was not kicked.
void Line::forgetNextEventsOf(const LineEnd& end) {
    Way& out = wayFrom(end);
    out.nextStart.reset();
    for (Way& way : ways_) {
        if (way.to == &end) way.nextArrival.reset();
    }
    waysEvent_.reset();
}

// A break holds the line low from the end of the frame on the wire until it is cleared.
void Line::setBreak(const LineEnd& from, bool on, uint64_t ns, uint32_t baud) {
    forgetNextEvents();
    platform::sourceChanged();
    Way& way = wayFrom(from);
    way.breakHeld = on;
    if (on) {
        const uint64_t begin = std::max(way.pacer.freeNs, ns);
        if (way.to != nullptr) way.wave.add({begin, kOpenEnd, 1, 0, 0, 0, true});
        way.pacer.freeNs = kOpenEnd;
        way.earliestNs = begin;
    } else {
        const uint64_t end = std::max(way.earliestNs, ns);
        way.wave.endBreak(end);
        const uint64_t markEnd = end + halfBitsNs(2, baud);
        way.pacer = Pacer{markEnd, markEnd, 0, 0};
        way.earliestNs = markEnd;
    }
    updateRegistration();
    settle();
}

// A UART keeps a frame it has begun to read until it is ready for the next; what it has
// not begun on is still on its way.
size_t Line::inFlightFrom(const LineEnd& from) const {
    const Way& way = wayFrom(from);
    if (way.to == nullptr || way.to->samplingFraming() == nullptr) return way.wave.size();
    size_t count = 0;
    for (size_t i = 0; i < way.wave.size(); ++i) {
        if (way.wave.at(i).startNs >= way.receiver.readyNs()) ++count;
    }
    return count;
}

uint64_t Line::startNs(const Way& way) const {
    LineEnd::Outgoing next;
    if (way.from == nullptr || way.breakHeld || !way.from->outgoing(next)) return kNever;
    return std::max({way.pacer.freeNs, way.earliestNs, next.notBeforeNs});
}

uint64_t Line::arrivalNs(const Way& way) const {
    if (way.to == nullptr) return kNever;
    if (const Framing* framing = way.to->samplingFraming()) {
        return way.receiver.nextDoneNs(way.wave, *framing);
    }
    if (way.wave.empty()) return kNever;
    return way.wave.front().endNs;  // kOpenEnd (kNever) while a break is held
}

// At one time, starts go before arrivals and arrivals before wakes. Nothing is earlier than
// where the line stands.
void Line::consider(Event& best, uint64_t ns, Kind kind, int index) const {
    if (ns == kNever) return;
    if (ns < positionNs_) ns = positionNs_;
    if (ns < best.ns || (ns == best.ns && kind < best.kind)) best = {ns, kind, index};
}

// The earliest start or arrival of both ways. It is kept while the ways' own times and the
// line's position stand, which only the line itself changes (a kick, a break, an event).
const Line::Event& Line::waysEvent() const {
    if (waysEvent_) return *waysEvent_;
    Event best;
    for (int i = 0; i < 2; ++i) {
        const Way& way = ways_[i];
        if (!way.nextStart) way.nextStart = startNs(way);
        if (!way.nextArrival) way.nextArrival = arrivalNs(way);
        consider(best, *way.nextStart, Kind::Start, i);
        consider(best, *way.nextArrival, Kind::Arrival, i);
    }
    waysEvent_ = best;
    return *waysEvent_;
}

// Only the end the line keeps (a peer's) asks for wakes; a UART never does. Its wishes are
// asked for every time: a peer is a program of its own, which may change them between any
// two calls without telling the line (a test's peer sets them from outside). A wake goes
// after a start or an arrival at the same time, so asking it after the ways' events picks
// the same event as asking it with its way's.
Line::Event Line::nextEvent() const {
    Event best = waysEvent();
    if (owned_) consider(best, owned_->wakeNs(), Kind::Wake, ownedWay_);
    return best;
}

std::optional<uint64_t> Line::nextDue() const { return dueAt(nextEvent()); }

std::optional<uint64_t> Line::nextDueAfterRun() const { return dueAt(afterRun_); }

std::optional<uint64_t> Line::dueAt(const Event& event) {
    if (event.ns == kNever) return std::nullopt;
    return dueMicros(event.ns);
}

void Line::runDue(uint64_t now) {
    const uint64_t limitNs = now * 1000;
    Event next = nextEvent();
    for (; next.ns <= limitNs; next = nextEvent()) {
        positionNs_ = next.ns;
        waysEvent_.reset();  // the position and the way's times below move
        const EventTime eventTime(next.ns);
        Way& way = ways_[next.index];
        // A cached start or arrival is checked: a hold or a flush may have put it off.
        const uint64_t due = next.kind == Kind::Start     ? startNs(way)
                             : next.kind == Kind::Arrival ? arrivalNs(way)
                                                          : next.ns;
        if (next.kind == Kind::Start) way.nextStart = due;
        if (next.kind == Kind::Arrival) way.nextArrival = due;
        if (due == kNever || std::max(due, positionNs_) != next.ns) continue;
        switch (next.kind) {
            case Kind::Start:
                start(way, next.ns);
                way.nextStart.reset();
                way.nextArrival.reset();
                break;
            case Kind::Arrival:
                arrive(way, next.ns);
                way.nextArrival.reset();
                break;
            case Kind::Wake:
                way.from->wake(next.ns);
                break;
        }
    }
    // The event that ended the loop was worked out after the last one handled: it is the
    // line's next, for the clock's question right after the run.
    afterRun_ = next;
    updateRegistration();
}

void Line::start(Way& way, uint64_t ns) {
    LineEnd::Outgoing next;
    way.from->outgoing(next);
    const Framing& f = next.framing;
    const uint64_t begin = way.pacer.place(ns, f.baud, f.frameHalfBits());
    way.from->started(begin);
    if (way.to == nullptr) return;
    way.wave.add({begin, way.pacer.freeNs, f.baud, f.levels(next.byte),
                  static_cast<uint8_t>(f.activeBits()), next.byte, false});
}

void Line::arrive(Way& way, uint64_t ns) {
    if (const Framing* framing = way.to->samplingFraming()) {
        const std::optional<Reading> reading = way.receiver.read(way.wave, *framing);
        way.wave.forgetBefore(way.receiver.readyNs());
        if (reading) deliver(way, *reading, ns);
        return;
    }
    const Frame frame = way.wave.front();
    way.wave.popFront();
    if (!frame.isBreak) deliver(way, {frame.byte, 0}, ns);
}

// The byte passes the noise of the sending port's way out and of the receiving port's way
// in, then reaches the far end, after any extra bytes the noise put before it.
void Line::deliver(Way& way, Reading byte, uint64_t ns) {
    std::vector<Reading> extras;
    bool kept = true;
    if (LineNoise* out = way.from != nullptr ? way.from->outgoingNoise() : nullptr) {
        kept = out->pass(byte, extras);
    }
    if (LineNoise* in = way.to->incomingNoise(); kept && in != nullptr) {
        kept = in->pass(byte, extras);
    }
    for (const Reading& extra : extras) way.to->arrived(extra.byte, extra.errors, ns);
    if (kept) way.to->arrived(byte.byte, byte.errors, ns);
}

}  // namespace brisk::sim
