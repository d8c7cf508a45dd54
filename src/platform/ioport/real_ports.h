// Byte access to the processor's I/O ports, where the process is allowed it: the port
// instructions after ioperm (or iopl) on x86, else /dev/port. Whether the process may is
// learnt at the first access and kept until forgetPortAccess.
#pragma once

#include <brisklane/platform.h>

#include <optional>

namespace brisk::platform {

// The byte at the port, or nullopt when the access is refused.
std::optional<BYTE> readRealPort(WORD address);
// Where the access is refused, nothing is written.
void writeRealPort(WORD address, BYTE value);
// Closes what was opened for port access and forgets what was learnt of the process's rights.
void forgetPortAccess();

}  // namespace brisk::platform
