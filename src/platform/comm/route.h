// A route of a COM port, read from its text (see <brisklane/comm_routes.h>), and the kinds
// of route there are.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/comm/device.h"
#include "platform/comm/open_port.h"

namespace brisk::platform {

// At the end of a run: false with `error` set when what the route keeps cannot be kept.
using RouteFinish = std::function<bool(std::string& error)>;

struct Route {
    std::string text;  // as given; empty for a simulated line the program wires itself
    // Opens the device of the port (null with `code` set when it cannot); empty for a
    // simulated line the program wires itself (the port's own UART).
    std::function<std::unique_ptr<Device>(int port, OpenPort& open, int16_t& code)> open;
    // Run when the route is mapped onto `port` (a sim: route makes its peer); false with
    // `error` set when it cannot be; `finish` is what the run's end has to do.
    std::function<bool(int port, RouteFinish& finish, std::string& error)> wire;
};

// Reads a route text past its kind's prefix; nullopt with `error` set when it names none.
using RouteReader = std::optional<Route> (*)(const std::string& rest, std::string& error);

// The kinds of route (the table in port_routes.cpp), each defined by its backend: sim: in
// sim/sim_route.cpp, rfc2217://, telnet:// and tcp:// in net/net_device.cpp, a device path
// in tty/tty_route.cpp. The driver knows the backends by these declarations alone.
std::optional<Route> readSimulatedRoute(const std::string& rest, std::string& error);
std::optional<Route> readRfc2217Route(const std::string& rest, std::string& error);
std::optional<Route> readTelnetRoute(const std::string& rest, std::string& error);
std::optional<Route> readTcpRoute(const std::string& rest, std::string& error);
std::optional<Route> readDevicePath(const std::string& path, std::string& error);

}  // namespace brisk::platform

namespace brisk::sim {

// The simulated backend's other two parts in the driver (sim/sim_device.cpp,
// sim/sim_world.cpp): the port's own UART on its simulated line, for a route without a
// device of its own, and every port unwired, nothing recorded, no fault, the world of a
// fresh system.
std::unique_ptr<platform::Device> openSimulatedDevice(int port, platform::OpenPort& open);
void resetWorld();

}  // namespace brisk::sim
