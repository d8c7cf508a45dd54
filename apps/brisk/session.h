// One run of brisk: the system on the console desktop, the library started, one port
// routed and opened; all of it undone, in reverse order, when the session ends.
#pragma once

#include <brisklane/console_desktop.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "device_argument.h"
#include "line_options.h"

namespace CLI {
class App;
}

namespace brisk::app {

// How the console shows and asks; options of every subcommand.
struct ConsoleChoices {
    bool timestamps = false;
    std::string monitorLog;  // the monitor's lines go to this file ("" for none)
    std::string answer = "yes";  // to questions when there is no terminal to ask
    bool virtualClock = false;
    std::string desktop = "console";  // "x11": the windows on the X display as well
};
void addConsoleOptions(CLI::App& command, ConsoleChoices& choices);

class Session {
public:
    // `showMonitor`: the monitor's lines are printed on standard error when no monitor log
    // takes them.
    explicit Session(const ConsoleChoices& choices, bool showMonitor = true);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ConsoleDesktop& desktop() { return *desktop_; }

    // SERIALSTARTUPHWND; false, after saying why, when it refuses.
    bool startLibrary(bool monitor, HWND notifyWindow = 0, UINT notifyMessage = 0);
    // Routes the device to a COM port (a path mapped, a sim: device wired to its peer) and
    // opens it: the device handle, or nullopt after saying why, with `exitStatus` set.
    std::optional<int16_t> openDevice(const Device& device, const LineOptions& line,
                                      int& exitStatus);
    // Opens COM`port` as routed already; `label` names it in what is printed.
    std::optional<int16_t> openPort(int port, const std::string& label, const LineOptions& line,
                                    int& exitStatus);
    // Closes the port (a lost one) and tries to open it again by the same route with `line`:
    // the new handle, or nullopt, with nothing said, while the device is not there.
    std::optional<int16_t> reopen(const LineOptions& line);
    // Ends the route of the port opened (a simulated receiver saves what it took); false
    // after saying why.
    bool finishPeer();

private:
    std::optional<int> route(const Device& device, std::string& label);

    int monitorFd_ = -1;
    std::string monitorLogError_;
    std::shared_ptr<ConsoleDesktop> desktop_;
    bool libraryStarted_ = false;
    std::optional<int16_t> handle_;
    int port_ = 1;  // the COM port opened
};

// The line as the device has it now: "19200 8N1 rtscts".
std::string lineInForce(int16_t handle);

// "brisk: ..." on standard error: what went wrong, or what the run is using.
void note(const std::string& text);

}  // namespace brisk::app
