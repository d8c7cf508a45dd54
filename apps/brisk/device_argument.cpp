#include "device_argument.h"

#include <brisklane/comm.h>
#include <brisklane/comm_routes.h>

#include <cstdlib>

namespace brisk::app {

namespace {

std::optional<Device> parseSimulated(const std::string& text, std::string& error) {
    char why[256];
    if (CheckCommRoute(text.c_str(), why, sizeof why) == FALSE) {
        error = why;
        return std::nullopt;
    }
    Device device;
    device.kind = Device::Kind::Simulated;
    device.route = text;
    device.peer = text.substr(4, text.find(',') - 4);
    return device;
}

}  // namespace

std::optional<Device> parseDevice(const std::string& text, std::string& error) {
    if (text.size() == 4 && (text[0] == 'C' || text[0] == 'c') &&
        (text[1] == 'O' || text[1] == 'o') && (text[2] == 'M' || text[2] == 'm') &&
        text[3] >= '1' && text[3] <= '4') {
        Device device;
        device.port = text[3] - '0';
        return device;
    }
    if (text.rfind("sim:", 0) == 0) return parseSimulated(text, error);
    if (text.find('/') != std::string::npos) {
        // A device path, or a route of another kind the platform knows (its form checked
        // there).
        char why[256];
        if (CheckCommRoute(text.c_str(), why, sizeof why) == FALSE) {
            error = why;
            return std::nullopt;
        }
        Device device;
        device.kind = Device::Kind::Path;
        device.path = text;
        return device;
    }
    error = "not a device: '" + text + "' (COM1..COM4, a device path, or sim:...)";
    return std::nullopt;
}

int portForPath(const std::string& path) {
    for (int port = 1; port <= 4; ++port) {
        if (path == CommDevicePath(port)) return port;
    }
    for (int port = 1; port <= 4; ++port) {
        const std::string variable = "BRISK_COM" + std::to_string(port);
        if (std::getenv(variable.c_str()) == nullptr) return port;
    }
    return 4;
}

}  // namespace brisk::app
