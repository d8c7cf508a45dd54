#include "session.h"

#include <brisklane/comm.h>
#include <brisklane/comm_routes.h>
#include <brisklane/serial.h>
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <brisklane/console_desktop.hpp>
#include <brisklane/sim.hpp>
#include <brisklane/x11_desktop.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "exit_status.h"

namespace brisk::app {

std::string lineInForce(int16_t handle) {
    DCB dcb{};
    if (GetCommState(handle, &dcb) != 0) return "line state unknown";
    static const char parities[] = {'N', 'O', 'E', 'M', 'S'};
    static const char* const stops[] = {"1", "1.5", "2"};
    std::string out = std::to_string(CommBaudRate(dcb.BaudRate)) + " " +
                      std::to_string(dcb.ByteSize) +
                      (dcb.Parity < sizeof parities ? parities[dcb.Parity] : '?') +
                      (dcb.StopBits < 3 ? stops[dcb.StopBits] : "?");
    if (dcb.fOutxCtsFlow) out += " rtscts";
    if (dcb.fOutX) out += " xonxoff";
    if (dcb.fOutxDsrFlow) out += " dtrdsr";
    return out;
}

// A note may hold text from the line (a file name, a modem's answer): its control bytes are
// shown, never sent to the terminal.
void note(const std::string& text) {
    std::fprintf(stderr, "brisk: %s\n", controlsShown(text).c_str());
}

void addConsoleOptions(CLI::App& command, ConsoleChoices& choices) {
    command.add_flag("-t,--timestamps", choices.timestamps,
                     "time-stamp monitor lines (seconds since the start)");
    command.add_option("--monitor-log", choices.monitorLog,
                       "write the traffic monitor's lines to FILE (monitor mode on; the "
                       "one-byte lines of a transfer as one hex line per block)");
    command
        .add_option("--answer", choices.answer,
                    "answer to the library's questions when no terminal can ask them")
        ->check(CLI::IsMember({"yes", "no"}))
        ->capture_default_str();
    command.add_flag("--virtual-clock", choices.virtualClock,
                     "simulated lines only: time passes only while the program waits, so a "
                     "run takes as long as the machine needs, not as long as the line");
    command
        .add_option("--desktop", choices.desktop,
                    "where the library's windows appear: console (lines on the terminal), or "
                    "x11 (windows on the X display of DISPLAY, the console lines as well)")
        ->check(CLI::IsMember({"console", "x11"}))
        ->capture_default_str();
}

Session::Session(const ConsoleChoices& choices, bool showMonitor) {
    if (!choices.monitorLog.empty()) {
        monitorFd_ = open(choices.monitorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (monitorFd_ < 0) {
            monitorLogError_ = "cannot write the monitor log " + choices.monitorLog + ": " +
                               std::strerror(errno);
        }
    }
    ConsoleOptions options;
    options.timestamps = choices.timestamps;
    options.monitorFd = monitorFd_;
    options.showMonitor = showMonitor || monitorFd_ >= 0;
    options.defaultAnswer = choices.answer == "no" ? IDNO : IDYES;
    desktop_ = std::make_shared<ConsoleDesktop>(options);
    PlatformConfig config;
    config.clock = choices.virtualClock ? ClockKind::Virtual : ClockKind::Real;
    config.desktop = desktop_;
    std::string error;
    if (choices.desktop == "x11" && !useX11Desktop(config, error, desktop_)) {
        note(error + "; the console shows what there is to see");
    }
    platformStart(config);
    // Nothing here reads back what crossed a simulated line: keeping it would only cost time
    // and memory per byte.
    sim::setLineRecording(false);
}

Session::~Session() {
    if (handle_) SERIALCLOSEPORT(*handle_);
    if (libraryStarted_) SERIALSHUTDOWN();
    platformStop();
    desktop_->flush();  // a byte run it holds still goes to the monitor log
    if (monitorFd_ >= 0) close(monitorFd_);
}

bool Session::startLibrary(bool monitor, HWND notifyWindow, UINT notifyMessage) {
    if (!monitorLogError_.empty()) {
        note(monitorLogError_);
        return false;
    }
    libraryStarted_ = SERIALSTARTUPHWND(monitor ? 1 : 0, notifyWindow, notifyMessage) == 1;
    if (!libraryStarted_) note("the library refused to start");
    return libraryStarted_;
}

std::optional<int> Session::route(const Device& device, std::string& label) {
    switch (device.kind) {
        case Device::Kind::Com: {
            const char* path = CommDevicePath(device.port);
            label = "COM" + std::to_string(device.port) +
                    (*path != '\0' ? std::string(" ") + path : "");
            return device.port;
        }
        case Device::Kind::Path: {
            const int port = portForPath(device.path);
            char error[256];
            if (MapCommToRoute(port, device.path.c_str(), error, sizeof error) == FALSE) {
                note(error);
                return std::nullopt;
            }
            label = "COM" + std::to_string(port) + " " + device.path;
            return port;
        }
        case Device::Kind::Simulated: {
            char error[256];
            if (MapCommToRoute(1, device.route.c_str(), error, sizeof error) == FALSE) {
                note(error);
                return std::nullopt;
            }
            label = "COM1 sim:" + device.peer;
            return 1;
        }
    }
    return std::nullopt;
}

std::optional<int16_t> Session::openDevice(const Device& device, const LineOptions& line,
                                           int& exitStatus) {
    std::string label;
    const std::optional<int> port = route(device, label);
    if (!port) {
        exitStatus = kExitSetup;
        return std::nullopt;
    }
    return openPort(*port, label, line, exitStatus);
}

namespace {

int16_t openWith(int port, const LineOptions& line) {
    const OpenArguments args = openArguments(line);
    return SERIALOPENPORT(static_cast<int16_t>(port), args.inQueue, args.outQueue, args.baud,
                          args.dataBits, args.stopCode, args.parity.c_str(), args.handshake.c_str());
}

}  // namespace

std::optional<int16_t> Session::reopen(const LineOptions& line) {
    if (handle_) SERIALCLOSEPORT(*handle_);
    handle_.reset();
    const int16_t handle = openWith(port_, line);
    if (handle < 0) {
        // A port opened whose line could not be set stays open in its slot.
        if (handle == -1) SERIALCLOSEPORT(static_cast<int16_t>(port_ - 1));
        return std::nullopt;
    }
    handle_ = handle;
    return handle;
}

std::optional<int16_t> Session::openPort(int port, const std::string& label,
                                         const LineOptions& line, int& exitStatus) {
    const int16_t handle = openWith(port, line);
    if (handle < 0) {
        // The driver's cause (the call that failed and why) says more than the code's meaning.
        const std::string cause = CommErrorText(port);
        note("cannot open " + label + ": " + (cause.empty() ? openMeaning(handle) : cause) + " (" +
             std::to_string(handle) + ")");
        exitStatus = kExitPort;
        return std::nullopt;
    }
    handle_ = handle;
    port_ = port;
    note(label + " " + lineInForce(handle));
    return handle;
}

bool Session::finishPeer() {
    char error[256];
    if (FinishCommRoute(port_, error, sizeof error) == TRUE) return true;
    note(error);
    return false;
}

}  // namespace brisk::app
