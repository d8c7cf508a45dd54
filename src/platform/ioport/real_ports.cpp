#include "platform/ioport/real_ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <bitset>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace brisk::platform {
namespace {

enum class DevPort { Untried, Open, Refused };

struct PortAccess {
    bool allPorts = false;  // iopl granted every port to the instructions
    bool instructionsRefused = false;
    std::bitset<0x10000> granted;  // ports ioperm granted one by one
    DevPort devPort = DevPort::Untried;
    int devPortFd = -1;
};

PortAccess& access() {
    static PortAccess theAccess;
    return theAccess;
}

#if defined(__x86_64__) || defined(__i386__)
// Asks the kernel for the port the first time it is used; true when the instructions may
// touch it.
bool instructionsMayReach(WORD address) {
    PortAccess& a = access();
    if (a.allPorts || a.granted.test(address)) return true;
    if (a.instructionsRefused) return false;
    if (::ioperm(address, 1, 1) == 0) {
        a.granted.set(address);
        return true;
    }
    if (::iopl(3) == 0) {
        a.allPorts = true;
        return true;
    }
    a.instructionsRefused = true;
    return false;
}
#endif

// The open /dev/port, or -1 when the process may not have it.
int devPort() {
    PortAccess& a = access();
    if (a.devPort == DevPort::Untried) {
        a.devPortFd = ::open("/dev/port", O_RDWR | O_CLOEXEC);
        a.devPort = a.devPortFd >= 0 ? DevPort::Open : DevPort::Refused;
    }
    return a.devPortFd;
}

}  // namespace

std::optional<BYTE> readRealPort(WORD address) {
#if defined(__x86_64__) || defined(__i386__)
    if (instructionsMayReach(address)) return static_cast<BYTE>(::inb(address));
#endif
    BYTE value = 0;
    const int fd = devPort();
    if (fd >= 0 && ::pread(fd, &value, 1, address) == 1) return value;
    return std::nullopt;
}

void writeRealPort(WORD address, BYTE value) {
#if defined(__x86_64__) || defined(__i386__)
    if (instructionsMayReach(address)) {
        ::outb(value, address);
        return;
    }
#endif
    if (const int fd = devPort(); fd >= 0) {
        // A write the kernel refuses has changed nothing, which is all a refusal means.
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, &value, 1, address);
    }
}

void forgetPortAccess() {
    PortAccess& a = access();
    if (a.devPortFd >= 0) ::close(a.devPortFd);
    a = PortAccess{};
}

}  // namespace brisk::platform
