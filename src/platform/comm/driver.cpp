// The comm driver's entry points: argument checks, the table of open ports, and the calls
// handed to the open port and its backend.
#include <brisklane/comm.h>

#include <array>
#include <cctype>
#include <memory>
#include <new>

#include "platform/comm/call_faults.h"
#include "platform/comm/driver_entry.h"
#include "platform/comm/failure_cause.h"
#include "platform/comm/open_port.h"
#include "platform/comm/port_routes.h"
#include "platform/comm/route.h"
#include "platform/clock/scheduler.h"
#include "platform/system.h"

namespace brisk::platform {
namespace {

constexpr UINT kLargestQueue = 32767;

// Never destroyed, like the simulated world the ports' devices refer to.
std::array<std::unique_ptr<OpenPort>, kPorts>& ports() {
    static auto* const thePorts = new std::array<std::unique_ptr<OpenPort>, kPorts>;
    return *thePorts;
}

// COMk from "COMk" (case ignored), or 0.
int portOfName(const char* name) {
    if (name == nullptr) return 0;
    const char prefix[] = "com";
    for (int i = 0; i < 3; ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i]) return 0;
    }
    if (name[3] < '1' || name[3] > '0' + kPorts || name[4] != '\0') return 0;
    return name[3] - '0';
}

// The open port of a handle, or the code for a handle that names none.
struct Lookup {
    OpenPort* port;
    int16_t code;
};

Lookup lookup(int16_t handle) {
    if (handle < 0 || handle >= kPorts) return {nullptr, IE_BADID};
    OpenPort* port = ports()[static_cast<size_t>(handle)].get();
    return {port, port != nullptr ? int16_t{0} : IE_NOPEN};
}

// The open port of a handle, its device serviced so that the queues are current.
OpenPort* openPort(int16_t handle) {
    OpenPort* port = lookup(handle).port;
    if (port != nullptr) port->service();
    return port;
}

// Identical answers to status queries of a port within one tick before the next such query
// waits: a few are a wait's own bookkeeping or waits that follow each other, more are a
// loop that polls.
constexpr int kRepeatsBeforeWait = 2;

// The last status answer of each port, how often it was given in its tick, and the port's
// traffic count when it was given.
struct Answer {
    uint32_t tick = 0;
    COMSTAT status{};
    int repeats = 0;
    uint64_t traffic = 0;
};

std::array<Answer, kPorts>& answers() {
    static std::array<Answer, kPorts> theAnswers;
    return theAnswers;
}

bool sameStatus(const COMSTAT& a, const COMSTAT& b) {
    return a.status == b.status && a.cbInQue == b.cbInQue && a.cbOutQue == b.cbOutQue;
}

// The port's status. A query that would repeat the answer given several times already in
// this tick (and collects no fresh error) first waits until something can change: a byte
// can arrive or leave, a line event falls due, or the next tick. A loop that polls the
// counts back to back thus sleeps in the kernel and still sees every change within a tick.
// A query after bytes moved through the port's queues is no poll, though the counts read
// the same again (a block written and answered within one tick): it repeats nothing.
COMSTAT answerQuery(int16_t handle, OpenPort& port) {
    Answer& last = answers()[static_cast<size_t>(handle)];
    COMSTAT status = port.status();
    // The clock is read again only after a wait: a query costs one reading of it.
    uint32_t tick = tickAt(nowMicros());
    const bool same = last.repeats > 0 && last.tick == tick && last.traffic == port.traffic() &&
                      sameStatus(last.status, status);
    const bool fresh = port.errorsPending() && !port.lost();
    if (same && !fresh && last.repeats >= kRepeatsBeforeWait) {
        // The answer after the wait is the first of its tick.
        waitUntil(nextTickMicros());
        port.service();
        status = port.status();
        tick = tickAt(nowMicros());
    } else if (same) {
        ++last.repeats;
        return status;
    }
    last = Answer{tick, status, 1, port.traffic()};
    return status;
}

// The count a read or write reports: negated while a line error is pending.
int16_t reported(const OpenPort& port, size_t moved) {
    const auto n = static_cast<int16_t>(moved);
    return port.errorsPending() ? static_cast<int16_t>(-n) : n;
}

// ReadComm and ReadCommQueued: the device serviced and asked for more when the queue is empty
// (`askDevice`), or the queue alone.
int16_t readPort(int16_t handle, void* buffer, int16_t count, bool askDevice) {
    enterDriver();
    OpenPort* port = askDevice ? openPort(handle) : lookup(handle).port;
    if (port == nullptr || buffer == nullptr || count <= 0) return 0;
    if (const UINT errors = injectedReadErrors(handle + 1)) port->raise(errors);
    auto* out = static_cast<uint8_t*>(buffer);
    const auto wanted = static_cast<size_t>(count);
    return reported(*port, askDevice ? port->read(out, wanted) : port->readQueued(out, wanted));
}

}  // namespace

void enterDriver() {
    ensureStarted();
    runDueSources();
}

void stopComm() {
    for (auto& port : ports()) port.reset();
    finishRoutes();  // before the lines go: a route may keep what crossed its line
    resetCallFaults();
    sim::resetWorld();
}

void resetComm() {
    stopComm();
    readRoutes();
}

}  // namespace brisk::platform

using namespace brisk::platform;

int16_t OpenComm(const char* name, UINT inQueue, UINT outQueue) {
    enterDriver();
    const int port = portOfName(name);
    if (port == 0) return IE_BADID;
    clearFailureCause(port);
    auto& slot = ports()[static_cast<size_t>(port - 1)];
    if (slot) return IE_OPEN;
    if (const auto code = failingCall(brisk::sim::CommCall::Open)) return *code;
    if (inQueue < 1 || inQueue > kLargestQueue || outQueue < 1 || outQueue > kLargestQueue) {
        return IE_MEMORY;
    }
    const auto handle = static_cast<int16_t>(port - 1);
    std::unique_ptr<OpenPort> opened;
    try {
        opened = std::make_unique<OpenPort>(handle, inQueue, outQueue);
    } catch (const std::bad_alloc&) {
        return IE_MEMORY;
    }
    int16_t code = IE_HARDWARE;
    std::unique_ptr<Device> device = openDevice(port, *opened, code);
    if (!device) return code;
    if (const int16_t refused = opened->start(std::move(device))) return refused;
    slot = std::move(opened);
    answers()[static_cast<size_t>(handle)] = Answer{};
    return handle;
}

int16_t SetCommState(const DCB* dcb) {
    enterDriver();
    if (dcb == nullptr) return IE_DEFAULT;
    const Lookup found = lookup(static_cast<int16_t>(dcb->Id));
    if (!found.port) return found.code;
    clearFailureCause(dcb->Id + 1);
    if (const auto code = failingCall(brisk::sim::CommCall::SetState)) return *code;
    return found.port->setState(*dcb);
}

int16_t GetCommState(int16_t handle, DCB* dcb) {
    enterDriver();
    const Lookup found = lookup(handle);
    if (!found.port) return found.code;
    if (dcb == nullptr) return IE_DEFAULT;
    *dcb = found.port->state();
    return 0;
}

int16_t ReadComm(int16_t handle, void* buffer, int16_t count) {
    return readPort(handle, buffer, count, true);
}

int16_t ReadCommQueued(int16_t handle, void* buffer, int16_t count) {
    return readPort(handle, buffer, count, false);
}

int16_t WriteComm(int16_t handle, const void* buffer, int16_t count) {
    enterDriver();
    // No service first: bytes written one by one then reach the device together.
    OpenPort* port = lookup(handle).port;
    if (port == nullptr || buffer == nullptr || count <= 0) return 0;
    if (const UINT errors = injectedWriteErrors(handle + 1)) port->raise(errors);
    const size_t n = port->write(static_cast<const uint8_t*>(buffer), static_cast<size_t>(count));
    return reported(*port, n);
}

int16_t GetCommError(int16_t handle, COMSTAT* status) {
    ensureStarted();
    // A status query costs its quantum, which brings every source up to the new time.
    if (status != nullptr && virtualClock()) {
        chargePoll();
    } else {
        enterDriver();
    }
    OpenPort* port = openPort(handle);
    if (port == nullptr) {
        if (status != nullptr) *status = COMSTAT{};
        return 0;
    }
    if (status != nullptr) *status = answerQuery(handle, *port);
    return static_cast<int16_t>(port->collectErrors());
}

UINT GetCommEventMask(int16_t handle, int16_t mask) {
    enterDriver();
    OpenPort* port = openPort(handle);
    return port != nullptr ? port->takeEvents(static_cast<UINT>(mask)) : 0;
}

UINT SetCommEventMask(int16_t handle, UINT mask) {
    enterDriver();
    OpenPort* port = openPort(handle);
    return port != nullptr ? port->chooseEvents(mask) : 0;
}

int32_t EscapeCommFunction(int16_t handle, int16_t function) {
    enterDriver();
    const Lookup found = lookup(handle);
    if (!found.port) return found.code;
    return found.port->escape(function);
}

int16_t FlushComm(int16_t handle, int16_t queue) {
    enterDriver();
    const Lookup found = lookup(handle);
    if (!found.port) return found.code;
    return found.port->flush(queue);
}

BOOL CommPending(int16_t handle) {
    ensureStartedUncounted();
    const OpenPort* port = lookup(handle).port;
    return port != nullptr && port->pending() ? TRUE : FALSE;
}

int16_t CloseComm(int16_t handle) {
    enterDriver();
    const Lookup found = lookup(handle);
    if (!found.port) return found.code;
    ports()[static_cast<size_t>(handle)].reset();
    return 0;
}
