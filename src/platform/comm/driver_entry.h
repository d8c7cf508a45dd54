// What every entry point of the comm driver does first, and the driver's fixed sizes.
#pragma once

namespace brisk::platform {

constexpr int kPorts = 4;  // COM1..COM4

// Starts the default system if none is running, then brings every clock source up to
// now, so that the bytes that fell due are in the queues before the call looks at them.
void enterDriver();

}  // namespace brisk::platform
