// Device paths: any route text without a prefix of its own names a tty.
#include <optional>
#include <string>

#include "platform/comm/route.h"
#include "platform/comm/tty/tty_device.h"

namespace brisk::platform {

// A device path: the tty backend opens it when the port is opened.
std::optional<Route> readDevicePath(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "an empty route (a device path, or sim:...)";
        return std::nullopt;
    }
    Route route;
    route.open = [path](int port, OpenPort& open, int16_t& code) {
        return openTtyDevice(port, path, open, code);
    };
    return route;
}

}  // namespace brisk::platform
