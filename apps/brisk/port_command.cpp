#include "port_command.h"

#include <brisklane/comm.h>

#include <CLI/CLI.hpp>

#include "exit_status.h"

namespace brisk::app {

namespace {

Device deviceOf(const PortCommand& options) {
    std::string error;
    return *parseDevice(options.device, error);  // the command line checked it
}

}  // namespace

void addPortArguments(CLI::App& command, PortCommand& options) {
    command
        .add_option("DEVICE", options.device,
                    "COM1..COM4, a device path (mapped onto a free COM port), a serial server "
                    "(rfc2217://HOST:PORT, tcp://HOST:PORT), or a simulated line: "
                    "sim:echo[,record=FILE][,pull=MS], sim:modem[,answer=TEXT|none][,delay=MS], "
                    "sim:receiver[,check=crc|checksum][,save=FILE], "
                    "sim:sender,file=FILE[,cancel=N], sim:sender,batch=FILE+FILE...[,cancel=N]")
        ->required()
        ->check(CLI::Validator(
            [](std::string& text) {
                std::string error;
                return parseDevice(text, error) ? std::string() : error;
            },
            "DEVICE"));
    addLineOptions(command, options.line);
    addConsoleOptions(command, options.console);
    command.callback([&options] {
        if (options.console.virtualClock && deviceOf(options).kind != Device::Kind::Simulated) {
            throw CLI::ValidationError("--virtual-clock", "needs a simulated line (sim:...)");
        }
    });
}

std::optional<int16_t> openCommandPort(Session& session, const PortCommand& options,
                                       int& exitStatus, HWND notifyWindow, UINT notifyMessage) {
    const bool monitor = options.line.monitor || !options.console.monitorLog.empty();
    if (!session.startLibrary(monitor, notifyWindow, notifyMessage)) {
        exitStatus = kExitSetup;
        return std::nullopt;
    }
    return session.openDevice(deviceOf(options), options.line, exitStatus);
}

bool reportIfLost(const PortCommand& options, int16_t handle) {
    if ((static_cast<UINT>(GetCommError(handle, nullptr)) & CE_IOE) == 0) return false;
    note(lostLineNote(options.device, handle));
    return true;
}

}  // namespace brisk::app
