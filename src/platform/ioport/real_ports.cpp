#include "platform/ioport/real_ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace brisk::platform {
namespace {

enum class Grant { Untried, Granted, Refused };

struct Range {
    unsigned from;
    unsigned to;  // inclusive
    Grant instructions = Grant::Untried;
};

enum class DevPort { Untried, Open, Refused };

struct PortAccess {
    std::vector<Range> named;
    DevPort devPort = DevPort::Untried;
    int devPortFd = -1;
};

PortAccess& access() {
    static PortAccess theAccess;
    return theAccess;
}

Range* rangeOf(WORD address) {
    for (Range& range : access().named) {
        if (address >= range.from && address <= range.to) return &range;
    }
    return nullptr;
}

std::optional<unsigned> portNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || value > 0xFFFF || text[0] == '-' || text[0] == '+') {
        return std::nullopt;
    }
    return static_cast<unsigned>(value);
}

#if defined(__x86_64__) || defined(__i386__)
// Asks the kernel for the whole range the first time one of its ports is used; true when
// the instructions may touch it.
bool instructionsMayReach(Range& range) {
    if (range.instructions == Grant::Untried) {
        const bool granted = ::ioperm(range.from, range.to - range.from + 1, 1) == 0;
        range.instructions = granted ? Grant::Granted : Grant::Refused;
    }
    return range.instructions == Grant::Granted;
}
#endif

// The open /dev/port, or -1 when the process may not have it. Only named ports are ever
// read or written through it.
int devPort() {
    PortAccess& a = access();
    if (a.devPort == DevPort::Untried) {
        a.devPortFd = ::open("/dev/port", O_RDWR | O_CLOEXEC);
        a.devPort = a.devPortFd >= 0 ? DevPort::Open : DevPort::Refused;
    }
    return a.devPortFd;
}

}  // namespace

bool namePorts(const std::string& ranges, std::string& error) {
    std::vector<Range> added;
    std::istringstream items(ranges);
    for (std::string item; std::getline(items, item, ',');) {
        const size_t dash = item.find('-');
        const std::optional<unsigned> from = portNumber(item.substr(0, dash));
        const std::optional<unsigned> to =
            dash == std::string::npos ? from : portNumber(item.substr(dash + 1));
        if (!from || !to || *to < *from) {
            error = "not an I/O port or range (0x3f8, 0x3f8-0x3ff): '" + item + "'";
            return false;
        }
        added.push_back({*from, *to});
    }
    if (added.empty()) {
        error = "no I/O ports named";
        return false;
    }
    access().named.insert(access().named.end(), added.begin(), added.end());
    return true;
}

bool portNamed(WORD address) { return rangeOf(address) != nullptr; }

std::optional<BYTE> readRealPort(WORD address) {
    Range* range = rangeOf(address);
    if (range == nullptr) return std::nullopt;
#if defined(__x86_64__) || defined(__i386__)
    if (instructionsMayReach(*range)) return static_cast<BYTE>(::inb(address));
#endif
    BYTE value = 0;
    const int fd = devPort();
    if (fd >= 0 && ::pread(fd, &value, 1, address) == 1) return value;
    return std::nullopt;
}

void writeRealPort(WORD address, BYTE value) {
    Range* range = rangeOf(address);
    if (range == nullptr) return;
#if defined(__x86_64__) || defined(__i386__)
    if (instructionsMayReach(*range)) {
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
