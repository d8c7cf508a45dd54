// The simulated world and the wiring, inspection and noise calls of sim.h.
#include "platform/comm/sim/sim_world.h"

#include <array>
#include <memory>

#include "platform/comm/driver_entry.h"
#include "platform/comm/route.h"
#include "platform/clock/scheduler.h"
#include "platform/comm/sim/cable_pulls.h"
#include "platform/comm/sim/event_time.h"
#include "platform/comm/sim/line.h"
#include "platform/comm/sim/peer_end.h"

namespace brisk::sim {
namespace {

void pullNow(int port);

struct World {
    std::array<SimUart, platform::kPorts> uarts{SimUart(1), SimUart(2), SimUart(3), SimUart(4)};
    // The line each UART is on (a cable appears under both of its ports).
    std::array<std::shared_ptr<Line>, platform::kPorts> lines;
    CablePulls pulls{pullNow};
};

// Never destroyed: open ports may outlive every other static at the program's exit.
World& world() {
    static World* const theWorld = new World;
    return *theWorld;
}

bool validPort(int port) { return port >= 1 && port <= platform::kPorts; }

std::shared_ptr<Line>& lineOf(int port) { return world().lines[static_cast<size_t>(port - 1)]; }

void place(int port, std::shared_ptr<Line> line) {
    lineOf(port) = std::move(line);
    uartOf(port).wire(lineOf(port).get());
    lineOf(port)->settle();
}

void leaveToNowhere(int port) { place(port, std::make_shared<Line>(uartOf(port), nullptr)); }

// Takes the port off its line; a cable's other port is left on a line to nowhere.
void takeOff(int port) {
    std::shared_ptr<Line> old = lineOf(port);
    if (!old) return;
    if (LineEnd* far = old->farEnd(uartOf(port)); far != nullptr && far->uart() != nullptr) {
        leaveToNowhere(far->uart()->number());
    }
    lineOf(port).reset();
}

// Both ends let go: each open port on the line is lost first (its transmit queue goes with
// it), then the line is taken down, which detaches a peer and drops what is on the wire.
void pullNow(int port) {
    const std::shared_ptr<Line> line = lineOf(port);
    uartOf(port).lose();
    if (LineEnd* far = line ? line->farEnd(uartOf(port)) : nullptr; far && far->uart()) {
        far->uart()->lose();
    }
    takeOff(port);
    leaveToNowhere(port);
}

}  // namespace

SimUart& uartOf(int port) { return world().uarts[static_cast<size_t>(port - 1)]; }

void resetWorld() {
    World& w = world();
    for (auto& line : w.lines) line.reset();
    resetEventTime();
    w.pulls.clear();
    for (int port = 1; port <= platform::kPorts; ++port) {
        uartOf(port) = SimUart(port);
        leaveToNowhere(port);
    }
}

void connectPorts(int a, int b) {
    platform::enterDriver();
    if (!validPort(a) || !validPort(b) || a == b) return;
    takeOff(a);
    takeOff(b);
    auto cable = std::make_shared<Line>(uartOf(a), &uartOf(b));
    place(a, cable);
    place(b, cable);
}

void attachPeer(int port, std::shared_ptr<Peer> peer) {
    platform::enterDriver();
    if (!validPort(port) || !peer) return;
    takeOff(port);
    auto end = std::make_unique<PeerEnd>(std::move(peer), uartOf(port));
    PeerEnd& peerEnd = *end;
    auto line = std::make_shared<Line>(uartOf(port), &peerEnd, std::move(end));
    peerEnd.wire(line.get());
    place(port, line);
    peerEnd.attach();
}

void unwire(int port) {
    platform::enterDriver();
    if (!validPort(port)) return;
    takeOff(port);
    leaveToNowhere(port);
}

void setModemInputs(int port, ModemInputs inputs) {
    platform::enterDriver();
    if (validPort(port)) uartOf(port).setUnwiredInputs(inputs);
}

bool dtr(int port) {
    platform::enterDriver();
    return validPort(port) && uartOf(port).dtr();
}

bool rts(int port) {
    platform::enterDriver();
    return validPort(port) && uartOf(port).rts();
}

std::vector<SignalChange> signalHistory(int port) {
    platform::enterDriver();
    return validPort(port) ? uartOf(port).history() : std::vector<SignalChange>{};
}

std::vector<LineByte> lineRecord(int port) {
    platform::enterDriver();
    return validPort(port) ? uartOf(port).record() : std::vector<LineByte>{};
}

namespace {
std::vector<uint8_t> recordedBytes(int port, Direction direction) {
    std::vector<uint8_t> bytes;
    for (const LineByte& b : lineRecord(port)) {
        if (b.direction == direction) bytes.push_back(b.byte);
    }
    return bytes;
}
}  // namespace

std::vector<uint8_t> sentBytes(int port) { return recordedBytes(port, Direction::Sent); }
std::vector<uint8_t> receivedBytes(int port) { return recordedBytes(port, Direction::Received); }

void clearLineRecord(int port) {
    platform::enterDriver();
    if (validPort(port)) uartOf(port).record().clear();
}

void setLineRecording(bool on) {
    platform::enterDriver();
    setRecordingLines(on);
}

void injectLineFault(int port, Way way, LineFault fault) {
    platform::enterDriver();
    if (!validPort(port)) return;
    SimUart& uart = uartOf(port);
    (way == Way::Incoming ? uart.incomingNoise() : uart.outgoingNoise())->add(fault);
}

void injectRandomNoise(int port, Way way, RandomNoise noise) {
    platform::enterDriver();
    if (!validPort(port)) return;
    SimUart& uart = uartOf(port);
    (way == Way::Incoming ? uart.incomingNoise() : uart.outgoingNoise())->setRandom(noise);
}

RandomNoiseCounts randomNoiseCounts(int port, Way way) {
    platform::enterDriver();
    if (!validPort(port)) return {};
    SimUart& uart = uartOf(port);
    return (way == Way::Incoming ? uart.incomingNoise() : uart.outgoingNoise())->randomCounts();
}

void pullCable(int port, std::optional<uint64_t> atMicros) {
    platform::enterDriver();
    if (!validPort(port)) return;
    if (atMicros && *atMicros > platform::nowMicros()) {
        world().pulls.add(port, *atMicros);
    } else {
        pullNow(port);
    }
}

void stallTransmit(int port, bool stalled) {
    platform::enterDriver();
    if (validPort(port)) uartOf(port).setStalled(stalled);
}

}  // namespace brisk::sim
