#include "device.h"

#include <brisklane/comm.h>

#include <cstdlib>
#include <set>
#include <sstream>

namespace brisk::app {

namespace {

const std::map<std::string, std::set<std::string>> kPeerSettings = {
    {"echo", {}},
    {"modem", {"answer", "delay"}},
    {"receiver", {"check", "save"}},
    {"sender", {"file"}},
};

std::optional<Device> parseSimulated(const std::string& spec, std::string& error) {
    Device device;
    device.kind = Device::Kind::Simulated;
    std::istringstream parts(spec);
    std::getline(parts, device.peer, ',');
    const auto known = kPeerSettings.find(device.peer);
    if (known == kPeerSettings.end()) {
        error = "no simulated device '" + device.peer + "' (echo, modem, receiver, sender)";
        return std::nullopt;
    }
    for (std::string setting; std::getline(parts, setting, ',');) {
        const size_t equals = setting.find('=');
        const std::string key = setting.substr(0, equals);
        if (equals == std::string::npos || known->second.count(key) == 0) {
            error = "sim:" + device.peer + " takes no setting '" + setting + "'";
            return std::nullopt;
        }
        device.settings[key] = setting.substr(equals + 1);
    }
    if (device.peer == "sender" && device.settings.count("file") == 0) {
        error = "sim:sender needs file=PATH";
        return std::nullopt;
    }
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
    if (text.rfind("sim:", 0) == 0) return parseSimulated(text.substr(4), error);
    if (text.find('/') != std::string::npos) {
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
