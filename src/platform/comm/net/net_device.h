// The network backends of an open port: a TCP connection to a serial server, speaking
// Telnet COM-PORT-OPTION (rfc2217://HOST:PORT) or carrying the bytes alone (tcp://HOST:PORT).
#pragma once

#include <memory>
#include <string>

#include "platform/comm/device.h"
#include "platform/comm/open_port.h"

namespace brisk::platform {

// True for a path of either network route.
bool networkRoute(const std::string& path);
// Connects the port to the server the route names; null with `code` set to IE_HARDWARE when
// the route is malformed, the host unknown, or the server refuses, is unreachable or does
// not answer in time.
std::unique_ptr<Device> openNetworkDevice(const std::string& path, OpenPort& port,
                                          int16_t& code);

}  // namespace brisk::platform
