// The I/O space behind _inp and _outp. Simulated, it is 64 K bytes that _outp stores and
// _inp reads back, all 0xFF at the start as an empty bus reads, and every access is recorded
// for a test to look at. Real, the accesses to the ports the client or the user named
// (BRISK_IOPORTS, nameIoPorts) go to the processor's ports where the process is allowed
// them (where it is not, a read gives 0xFF and a write does nothing); every other port is
// answered by the simulated space, and the first such answer leaves a note for the monitor.
#include <brisklane/platform_control.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/ioport/real_ports.h"
#include "platform/clock/scheduler.h"
#include "platform/system.h"

namespace brisk {
namespace {

constexpr BYTE kEmptyBus = 0xFF;

// The 64 K bytes are made at the first store: until then every port reads as the empty bus,
// and a process that never stores (brisk, most clients) keeps no pages for them.
struct IoSpace {
    IoSpaceKind kind = IoSpaceKind::Simulated;
    std::vector<BYTE> bytes;  // empty, or one byte per port
    std::vector<IoAccess> accesses;
    std::string note;     // for the monitor, until taken
    bool noted = false;   // the note of a simulated answer was made

    BYTE get(WORD address) const { return bytes.empty() ? kEmptyBus : bytes[address]; }
    void set(WORD address, BYTE value) {
        if (bytes.empty()) bytes.assign(0x10000, kEmptyBus);
        bytes[address] = value;
    }
};

IoSpace& space() {
    static IoSpace theSpace;
    return theSpace;
}

// The real space answers only named ports; the others are simulated, which is said once.
bool reachesHardware(WORD address) {
    IoSpace& s = space();
    if (s.kind != IoSpaceKind::Real) return false;
    if (platform::portNamed(address)) return true;
    if (!s.noted) {
        s.noted = true;
        char text[160];
        std::snprintf(text, sizeof text,
                      "I/O port 0x%04X is simulated: real ports are used only where named "
                      "(BRISK_IOPORTS=0x3f8-0x3ff,...)",
                      address);
        s.note = text;
    }
    return false;
}

}  // namespace

// The simulated bytes stay as they were while the real space is in use.
void setIoSpace(IoSpaceKind kind) {
    platform::ensureStarted();
    space().kind = kind;
}

void ioSpaceSet(WORD address, BYTE value) {
    platform::ensureStarted();
    space().set(address, value);
}

bool nameIoPorts(const std::string& ranges, std::string& error) {
    platform::ensureStarted();
    return platform::namePorts(ranges, error);
}

std::string takeIoSpaceNote() {
    platform::ensureStarted();
    return std::exchange(space().note, std::string());
}

BYTE ioSpaceGet(WORD address) {
    platform::ensureStarted();
    return space().get(address);
}

const std::vector<IoAccess>& ioAccesses() {
    platform::ensureStarted();
    return space().accesses;
}

namespace platform {

// The simulated space under the virtual clock; under the real one the processor's ports
// that BRISK_IOPORTS names (none unless it is set), the simulated space for the rest.
void resetIoSpace() {
    space() = IoSpace{};
    forgetPortAccess();
    if (virtualClock()) return;
    space().kind = IoSpaceKind::Real;
    const char* named = std::getenv("BRISK_IOPORTS");
    std::string error;
    if (named != nullptr && *named != '\0' && !namePorts(named, error)) {
        space().note = std::string("BRISK_IOPORTS=") + named + ": " + error +
                       "; every I/O port is simulated";
    }
}

}  // namespace platform
}  // namespace brisk

using brisk::space;

BYTE _inp(WORD address) {
    brisk::platform::ensureStarted();
    if (brisk::reachesHardware(address)) {
        return brisk::platform::readRealPort(address).value_or(brisk::kEmptyBus);
    }
    const BYTE value = space().get(address);
    space().accesses.push_back(brisk::IoAccess{false, address, value});
    return value;
}

void _outp(WORD address, BYTE value) {
    brisk::platform::ensureStarted();
    if (brisk::reachesHardware(address)) {
        brisk::platform::writeRealPort(address, value);
        return;
    }
    space().set(address, value);
    space().accesses.push_back(brisk::IoAccess{true, address, value});
}
