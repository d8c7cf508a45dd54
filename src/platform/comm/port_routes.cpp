#include "platform/comm/port_routes.h"

#include <brisklane/comm.h>

#include <array>
#include <cstdlib>
#include <string>

#include "platform/comm/driver_entry.h"
#include "platform/comm/tty/tty_device.h"
#include "platform/scheduler.h"
#include "platform/sim/sim_device.h"

namespace brisk::platform {
namespace {

// An empty path: a simulated line.
std::array<std::string, kPorts>& routes() {
    static auto* const theRoutes = new std::array<std::string, kPorts>;
    return *theRoutes;
}

bool validPort(int port) { return port >= 1 && port <= kPorts; }

std::string defaultDevice(int port) {
    const std::string variable = "BRISK_COM" + std::to_string(port);
    if (const char* path = std::getenv(variable.c_str()); path != nullptr && *path != '\0') {
        return path;
    }
    return "/dev/ttyS" + std::to_string(port - 1);
}

}  // namespace

std::unique_ptr<Device> openDevice(int port, OpenPort& open, int16_t& code) {
    const std::string& path = routes()[static_cast<size_t>(port - 1)];
    if (path.empty()) return sim::openSimulatedDevice(port, open);
    return openTtyDevice(path, open, code);
}

void resetRoutes() {
    for (int port = 1; port <= kPorts; ++port) {
        routes()[static_cast<size_t>(port - 1)] = virtualClock() ? "" : defaultDevice(port);
    }
}

}  // namespace brisk::platform

using namespace brisk;

BOOL MapCommToDevice(int port, const char* path) {
    platform::enterDriver();
    if (!platform::validPort(port) || path == nullptr || *path == '\0') return FALSE;
    platform::routes()[static_cast<size_t>(port - 1)] = path;
    return TRUE;
}

BOOL MapCommToSimulation(int port) {
    platform::enterDriver();
    if (!platform::validPort(port)) return FALSE;
    platform::routes()[static_cast<size_t>(port - 1)].clear();
    return TRUE;
}

const char* CommDevicePath(int port) {
    platform::enterDriver();
    if (!platform::validPort(port)) return "";
    return platform::routes()[static_cast<size_t>(port - 1)].c_str();
}
