// DEVICE on the command line: COM1..COM4 as the platform maps them, a device path that is
// mapped onto a COM port for the run, or a simulated line with a scripted peer.
//
//   COM1 .. COM4                 the port as mapped (BRISK_COMk, else /dev/ttyS0..3)
//   /dev/ttyUSB0, ./pty, ...     any path with a '/': the COM port already mapped to it,
//                                else the first port that no BRISK_COMk names (else COM4)
//   sim:...                      a simulated line, the route of <brisklane/comm_routes.h>
//                                (sim:echo, sim:modem, sim:receiver, sim:sender) on COM1
#pragma once

#include <optional>
#include <string>

namespace brisk::app {

struct Device {
    enum class Kind { Com, Path, Simulated };
    Kind kind = Kind::Com;
    int port = 0;                                 // Com: 1..4
    std::string path;   // Path
    std::string route;  // Simulated: the whole sim: text
    std::string peer;   // Simulated: echo, modem, receiver, sender
};

// The device a text names; nullopt with `error` set when it names none.
std::optional<Device> parseDevice(const std::string& text, std::string& error);

// The COM port (1..4) a device path goes to.
int portForPath(const std::string& path);

}  // namespace brisk::app
