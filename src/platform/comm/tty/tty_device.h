// The tty backend of an open port: a character device (a UART, a USB adapter, a
// pseudo-terminal) opened non-blocking and exclusively, in raw mode.
#pragma once

#include <memory>
#include <string>

#include "platform/comm/device.h"
#include "platform/comm/open_port.h"

namespace brisk::platform {

// Opens the device at `path` for COM`portNumber`; null with `code` set when it cannot:
// IE_HARDWARE for a device that is missing or no tty, IE_NOACCESS when permission is
// refused, IE_OPEN when another open holds it. The port's failure cause says which.
std::unique_ptr<Device> openTtyDevice(int portNumber, const std::string& path, OpenPort& port,
                                      int16_t& code);

}  // namespace brisk::platform
