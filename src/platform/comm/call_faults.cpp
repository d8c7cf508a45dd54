/*
 * Keeps counted switches that make driver calls fail or add line errors to a port's reads and
 * writes. The sim functions arm a switch; the driver asks it during the matching call, and each
 * ask uses up one count until the switch is off. All switches live in one static object, which
 * resetCallFaults replaces with a fresh one.
 */
#include "platform/comm/call_faults.h"

#include <array>

#include "platform/comm/driver_entry.h"

namespace brisk::platform {
namespace {

// A switch: fails `remaining` more times (negative: for good).
struct Switch {
    // A count of 2 lets fire report true twice and then false; -1 is never counted down.
    int remaining = 0;
    int16_t code = 0;

    bool fire() {
        if (remaining == 0) return false;
        if (remaining > 0) --remaining;
        return true;
    }
};

struct ErrorSwitch {
    int remaining = 0;
    UINT errors = 0;

    UINT fire() {
        if (remaining == 0) return 0;
        if (remaining > 0) --remaining;
        return errors;
    }
};

struct CallFaults {
    // Indexed by the CommCall value itself, so the size must grow with that enumeration.
    std::array<Switch, 3> calls;
    std::array<ErrorSwitch, kPorts> reads;
    std::array<ErrorSwitch, kPorts> writes;
};

CallFaults& faults() {
    static CallFaults theFaults;
    return theFaults;
}

bool validPort(int port) { return port >= 1 && port <= kPorts; }

}  // namespace

std::optional<int16_t> failingCall(sim::CommCall call) {
    Switch& s = faults().calls[static_cast<size_t>(call)];
    if (!s.fire()) return std::nullopt;
    return s.code;
}

UINT injectedReadErrors(int port) {
    return validPort(port) ? faults().reads[static_cast<size_t>(port - 1)].fire() : 0;
}

UINT injectedWriteErrors(int port) {
    return validPort(port) ? faults().writes[static_cast<size_t>(port - 1)].fire() : 0;
}

void resetCallFaults() { faults() = CallFaults{}; }

}  // namespace brisk::platform

namespace brisk::sim {

void failComm(CommCall call, int count, int16_t code) {
    platform::enterDriver();
    // Replaces what was left of an earlier setting rather than adding to it; a count of 0 turns
    // the switch off.
    platform::faults().calls[static_cast<size_t>(call)] = {count, code};
}

void injectReadError(int port, uint16_t errors, int count) {
    platform::enterDriver();
    if (platform::validPort(port)) {
        platform::faults().reads[static_cast<size_t>(port - 1)] = {count, errors};
    }
}

void injectWriteError(int port, uint16_t errors, int count) {
    platform::enterDriver();
    if (platform::validPort(port)) {
        platform::faults().writes[static_cast<size_t>(port - 1)] = {count, errors};
    }
}

}  // namespace brisk::sim
