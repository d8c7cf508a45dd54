// Where each COM port leads (a simulated line, a tty device or a serial server), and the backend that an
// open of the port gets.
#pragma once

#include <memory>

#include "platform/comm/device.h"
#include "platform/comm/open_port.h"

namespace brisk::platform {

// The backend of COMk as it is mapped now; null with `code` set when its device cannot be
// opened.
std::unique_ptr<Device> openDevice(int port, OpenPort& open, int16_t& code);
// The defaults of a new system: simulated lines under the virtual clock, else the tty
// devices of BRISK_COM1..BRISK_COM4 or /dev/ttyS0..3.
void resetRoutes();

}  // namespace brisk::platform
