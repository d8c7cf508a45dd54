// The driver's fault switches (set through sim.h): calls that fail, and reads and writes
// that report line errors.
#pragma once

#include <brisklane/sim.hpp>

#include <optional>

namespace brisk::platform {

// The code this call is to fail with, when a switch says it fails (one failure counted).
std::optional<int16_t> failingCall(sim::CommCall call);
// The line errors the next read or write of COMk is to report (one counted); 0 for none.
UINT injectedReadErrors(int port);
UINT injectedWriteErrors(int port);
void resetCallFaults();

}  // namespace brisk::platform
