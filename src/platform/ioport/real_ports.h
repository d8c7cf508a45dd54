// Byte access to the processor's I/O ports that the client or the user named, and to no
// others: each named range is granted to the port instructions with ioperm when it is first
// used (never iopl, which would open every port of the machine); where the kernel refuses,
// /dev/port is opened for the named ports only. Whether the process may is learnt at the
// first access of each range and kept until forgetPortAccess.
#pragma once

#include <brisklane/platform.h>

#include <optional>
#include <string>

namespace brisk::platform {

// Adds the ranges of a text such as "0x3f8-0x3ff,0x2f8" (hexadecimal with 0x, else decimal;
// FROM-TO inclusive) to the named ports; false with `error` set, and nothing named, when the
// text is not such a list.
bool namePorts(const std::string& ranges, std::string& error);
// True when `address` is in a named range.
bool portNamed(WORD address);
// The byte at a named port, or nullopt when the access is refused or the port not named.
std::optional<BYTE> readRealPort(WORD address);
// Where the access is refused or the port not named, nothing is written.
void writeRealPort(WORD address, BYTE value);
// Closes what was opened for port access and forgets the named ports and what was learnt
// of the process's rights.
void forgetPortAccess();

}  // namespace brisk::platform
