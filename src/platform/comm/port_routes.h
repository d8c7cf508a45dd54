// Where each COM port leads (a simulated line, a tty device, or what a route text names),
// and the backend that an open of the port gets.
#pragma once

#include <memory>

#include "platform/comm/device.h"
#include "platform/comm/open_port.h"

namespace brisk::platform {

// The backend of COMk as it is mapped now; null with `code` set when its device cannot be
// opened.
std::unique_ptr<Device> openDevice(int port, OpenPort& open, int16_t& code);
// Finishes the routes of the system that ends (a receiver's save, an echo's record are
// written; the lines are still there) and leaves every port a simulated line the program
// wires itself.
void finishRoutes();
// The defaults of a new system: simulated lines under the virtual clock, else the routes of
// BRISK_COM1..BRISK_COM4 or /dev/ttyS0..3. Runs after the simulated lines were reset, so a
// sim: route's peer stays wired.
void readRoutes();

}  // namespace brisk::platform
