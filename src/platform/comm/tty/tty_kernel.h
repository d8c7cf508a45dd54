// The calls on a tty device that need the kernel's own headers, kept here and nowhere else:
// the line settings, read and written with termios2 so that any rate, standard or not, can
// be set and a saved state comes back whole; and the line-error counters.
#pragma once

#include <cstdint>
#include <optional>

namespace brisk::platform {

// What this backend sets on a device.
struct TtyLine {
    uint32_t baud = 9600;
    uint8_t dataBits = 8;  // 5..8
    uint8_t parity = 0;    // NOPARITY..SPACEPARITY
    bool twoStopBits = false;
    bool rtsCts = false;     // CRTSCTS
    bool xonOutput = false;  // IXON
    bool xonInput = false;   // IXOFF
    char xonChar = 0x11;
    char xoffChar = 0x13;
    bool checkInput = true;  // INPCK with PARMRK: bad bytes and breaks marked in the stream
    bool operator==(const TtyLine&) const = default;
};

// A device's whole state, to be put back as it was.
struct SavedTermios {
    alignas(8) unsigned char bytes[64];
};

bool saveTermios(int fd, SavedTermios& saved);
bool restoreTermios(int fd, const SavedTermios& saved);
// Raw mode with the line given: no echo, no line editing, no translation, reads that
// never wait. False when the device refuses the call.
bool applyLine(int fd, const TtyLine& line);
// The line in force, as the device reports it (the rate it actually runs at).
std::optional<TtyLine> readLine(int fd);
// Discards what the kernel holds: its input (true) or output (false) buffer.
void flushTty(int fd, bool input);

// The device's counts of line errors since it was opened; nothing where the device keeps
// none (a pseudo-terminal).
struct LineErrorCounts {
    uint64_t frame = 0;
    uint64_t parity = 0;
    uint64_t overrun = 0;  // the UART's and the kernel buffer's
    uint64_t breaks = 0;
};
std::optional<LineErrorCounts> lineErrorCounts(int fd);

}  // namespace brisk::platform
