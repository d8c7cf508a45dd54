// What every subcommand that opens a port shares: DEVICE, the line options, the console
// options, and the start of a run up to the open port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "device_argument.h"
#include "line_options.h"
#include "session.h"

namespace CLI {
class App;
}

namespace brisk::app {

struct PortCommand {
    std::string device;
    LineOptions line;
    ConsoleChoices console;
};

// DEVICE (the first positional argument) and the options; the command line is refused when
// the virtual clock is asked for with a device that is no simulated line.
void addPortArguments(CLI::App& command, PortCommand& options);

// Starts the library in `session` and opens the command's device: the device handle, or
// nullopt with `exitStatus` set.
std::optional<int16_t> openCommandPort(Session& session, const PortCommand& options,
                                       int& exitStatus, HWND notifyWindow = 0,
                                       UINT notifyMessage = 0);

// True when the command's device was lost under the library call just made (CE_IOE, which a
// lost device keeps pending); "brisk: DEVICE: the line was lost" is then on standard error.
// Asked only when the call failed: a far end that hangs up once the work is done, as
// socat does when its program ends, is no failure.
bool reportIfLost(const PortCommand& options, int16_t handle);

}  // namespace brisk::app
