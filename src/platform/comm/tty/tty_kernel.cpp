#include "platform/comm/tty/tty_kernel.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

#include <array>
#include <cstring>
#include <utility>

namespace brisk::platform {
namespace {

static_assert(sizeof(termios2) <= sizeof(SavedTermios::bytes));

constexpr std::array<std::pair<uint32_t, unsigned>, 31> kStandardRates{{
    {50, B50},
    {75, B75},
    {110, B110},
    {134, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {500000, B500000},
    {576000, B576000},
    {921600, B921600},
    {1000000, B1000000},
    {1152000, B1152000},
    {1500000, B1500000},
    {2000000, B2000000},
    {2500000, B2500000},
    {3000000, B3000000},
    {3500000, B3500000},
    {4000000, B4000000},
    {0, B0},
}};

// The rate's own code where it has one, else BOTHER with the rate in the speed fields.
unsigned rateCode(uint32_t baud) {
    for (const auto& [rate, code] : kStandardRates) {
        if (rate == baud && rate != 0) return code;
    }
    return BOTHER;
}

bool get(int fd, termios2& t) { return ioctl(fd, TCGETS2, &t) == 0; }

}  // namespace

bool saveTermios(int fd, SavedTermios& saved) {
    termios2 t{};
    if (!get(fd, t)) return false;
    std::memcpy(saved.bytes, &t, sizeof t);
    return true;
}

bool restoreTermios(int fd, const SavedTermios& saved) {
    termios2 t{};
    std::memcpy(&t, saved.bytes, sizeof t);
    return ioctl(fd, TCSETS2, &t) == 0;
}

bool applyLine(int fd, const TtyLine& line) {
    termios2 t{};
    if (!get(fd, t)) return false;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR |
                                        IGNCR | ICRNL | IXON | IXOFF | IXANY | IUCLC | IMAXBEL);
    if (line.checkInput) t.c_iflag |= INPCK | PARMRK;
    if (line.xonOutput) t.c_iflag |= IXON;
    if (line.xonInput) t.c_iflag |= IXOFF;
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);

    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS |
                                        CBAUD | (CBAUD << IBSHIFT));
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= kSizes[line.dataBits - 5] | CREAD | CLOCAL;
    switch (line.parity) {
        case 1:
            t.c_cflag |= PARENB | PARODD;
            break;  // odd
        case 2:
            t.c_cflag |= PARENB;
            break;  // even
        case 3:
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;  // mark
        case 4:
            t.c_cflag |= PARENB | CMSPAR;
            break;  // space
        default:
            break;
    }
    if (line.twoStopBits) t.c_cflag |= CSTOPB;
    if (line.rtsCts) t.c_cflag |= CRTSCTS;
    const unsigned code = rateCode(line.baud);
    t.c_cflag |= code | (code << IBSHIFT);
    t.c_ispeed = t.c_ospeed = line.baud;

    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    t.c_cc[VSTART] = static_cast<cc_t>(line.xonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(line.xoffChar);
    return ioctl(fd, TCSETS2, &t) == 0;
}

std::optional<TtyLine> readLine(int fd) {
    termios2 t{};
    if (!get(fd, t)) return std::nullopt;
    TtyLine line;
    line.baud = t.c_ospeed;
    switch (t.c_cflag & CSIZE) {
        case CS5:
            line.dataBits = 5;
            break;
        case CS6:
            line.dataBits = 6;
            break;
        case CS7:
            line.dataBits = 7;
            break;
        default:
            line.dataBits = 8;
            break;
    }
    if (t.c_cflag & PARENB) {
        const bool odd = (t.c_cflag & PARODD) != 0;
        line.parity = (t.c_cflag & CMSPAR) ? (odd ? 3 : 4) : (odd ? 1 : 2);
    }
    line.twoStopBits = (t.c_cflag & CSTOPB) != 0;
    line.rtsCts = (t.c_cflag & CRTSCTS) != 0;
    line.xonOutput = (t.c_iflag & IXON) != 0;
    line.xonInput = (t.c_iflag & IXOFF) != 0;
    line.xonChar = static_cast<char>(t.c_cc[VSTART]);
    line.xoffChar = static_cast<char>(t.c_cc[VSTOP]);
    line.checkInput = (t.c_iflag & (INPCK | PARMRK)) == (INPCK | PARMRK);
    return line;
}

void flushTty(int fd, bool input) { ioctl(fd, TCFLSH, input ? TCIFLUSH : TCOFLUSH); }

std::optional<LineErrorCounts> lineErrorCounts(int fd) {
    serial_icounter_struct c{};
    if (ioctl(fd, TIOCGICOUNT, &c) != 0) return std::nullopt;
    return LineErrorCounts{static_cast<uint64_t>(c.frame), static_cast<uint64_t>(c.parity),
                           static_cast<uint64_t>(c.overrun) + static_cast<uint64_t>(c.buf_overrun),
                           static_cast<uint64_t>(c.brk)};
}

}  // namespace brisk::platform
