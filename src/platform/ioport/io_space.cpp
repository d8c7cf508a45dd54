// The I/O space behind _inp and _outp. Simulated, it is 64 K bytes that _outp stores and
// _inp reads back, all 0xFF at the start as an empty bus reads, and every access is recorded
// for a test to look at. Real, the accesses go to the processor's ports where the process is
// allowed them; where it is not, a read gives 0xFF and a write does nothing.
#include <brisklane/platform_control.hpp>

#include <array>

#include "platform/ioport/real_ports.h"
#include "platform/clock/scheduler.h"
#include "platform/system.h"

namespace brisk {
namespace {

constexpr BYTE kEmptyBus = 0xFF;

struct IoSpace {
    IoSpaceKind kind = IoSpaceKind::Simulated;
    std::array<BYTE, 0x10000> bytes;
    std::vector<IoAccess> accesses;

    IoSpace() { bytes.fill(kEmptyBus); }
};

IoSpace& space() {
    static IoSpace theSpace;
    return theSpace;
}

}  // namespace

// The simulated bytes stay as they were while the real space is in use.
void setIoSpace(IoSpaceKind kind) {
    platform::ensureStarted();
    space().kind = kind;
}

void ioSpaceSet(WORD address, BYTE value) {
    platform::ensureStarted();
    space().bytes[address] = value;
}

BYTE ioSpaceGet(WORD address) {
    platform::ensureStarted();
    return space().bytes[address];
}

const std::vector<IoAccess>& ioAccesses() {
    platform::ensureStarted();
    return space().accesses;
}

namespace platform {

// The simulated space under the virtual clock, the processor's ports under the real one.
void resetIoSpace() {
    space() = IoSpace{};
    space().kind = virtualClock() ? IoSpaceKind::Simulated : IoSpaceKind::Real;
    forgetPortAccess();
}

}  // namespace platform
}  // namespace brisk

using brisk::space;

BYTE _inp(WORD address) {
    brisk::platform::ensureStarted();
    if (space().kind == brisk::IoSpaceKind::Real) {
        return brisk::platform::readRealPort(address).value_or(brisk::kEmptyBus);
    }
    const BYTE value = space().bytes[address];
    space().accesses.push_back(brisk::IoAccess{false, address, value});
    return value;
}

void _outp(WORD address, BYTE value) {
    brisk::platform::ensureStarted();
    if (space().kind == brisk::IoSpaceKind::Real) {
        brisk::platform::writeRealPort(address, value);
        return;
    }
    space().bytes[address] = value;
    space().accesses.push_back(brisk::IoAccess{true, address, value});
}
