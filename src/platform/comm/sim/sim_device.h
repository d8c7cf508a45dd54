// The simulated backend of an open port: the port's UART on its simulated line.
#pragma once

#include <memory>

#include "platform/comm/device.h"
#include "platform/comm/open_port.h"

namespace brisk::sim {

std::unique_ptr<platform::Device> openSimulatedDevice(int port, platform::OpenPort& open);

}  // namespace brisk::sim
