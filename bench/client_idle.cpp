// An idle library client beside the programs it is measured against, each for 5 s in the
// same run: the client with 1 and 4 ports open on pseudo-terminals, pumping messages until
// its own timer ends the run; picocom idle on a pseudo-terminal; the reference loop that
// polls 4 pseudo-terminals 100 times a second (bench_poll_loop_100hz). For each: wake-ups a
// second (voluntary context switches, /proc/PID/status) and processor time as a share of
// one core (/proc/PID/schedstat). Targets: the client at most 2 wake-ups a second, and no
// more CPU than the reference loop.
#include <brisklane/comm.h>
#include <brisklane/platform.h>
#include <brisklane/serial.h>
#include <pty.h>
#include <unistd.h>

#include <brisklane/platform_control.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace {

constexpr double kTargetWakes = 2.0;
constexpr DWORD kRunMs = 5000;

struct Counters {
    double wakes = 0;       // voluntary context switches
    double cpuSeconds = 0;  // time on a processor
};

Counters countersOf(const std::string& pid) {
    Counters c;
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) c.wakes = std::stod(line.substr(24));
    }
    std::ifstream schedstat("/proc/" + pid + "/schedstat");
    double nanos = 0;
    schedstat >> nanos;
    c.cpuSeconds = nanos / 1e9;
    return c;
}

struct Figure {
    double wakesPerSecond;
    double cpuPercent;
};

void print(const std::string& what, const Figure& f, const std::string& target) {
    std::printf("%-44s %7.1f wake-ups/s %7.3f %% of a core%s\n", what.c_str(), f.wakesPerSecond,
                f.cpuPercent, target.c_str());
}

// A window of the client's own, for the timer that ends its run.
HWND clientWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "IdleClient";
    RegisterClass(&wc);
    return CreateWindow("IdleClient", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
}

Figure idleWithPorts(int count) {
    brisk::platformStart(brisk::PlatformConfig{});
    std::vector<int> fds;
    for (int port = 1; port <= count; ++port) {
        int master = -1;
        int slave = -1;
        openpty(&master, &slave, nullptr, nullptr, nullptr);
        MapCommToDevice(port, ttyname(slave));
        fds.push_back(master);
        fds.push_back(slave);
    }
    SERIALSTARTUPHWND(0, 0, 0);
    for (int port = 1; port <= count; ++port) SERIALOPENPORT(port, 0, 0, 9600, 8, 1, "N", "");
    const HWND window = clientWindow();
    SetTimer(window, 1, kRunMs, nullptr);
    const auto wallStart = std::chrono::steady_clock::now();
    const Counters before = countersOf("self");
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        if (msg.message == WM_TIMER && msg.hwnd == window) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    const Counters after = countersOf("self");
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    SERIALSHUTDOWN();
    brisk::platformStop();
    for (int fd : fds) close(fd);
    return Figure{(after.wakes - before.wakes) / wall,
                  100 * (after.cpuSeconds - before.cpuSeconds) / wall};
}

// Another program, measured over the same time once it has settled; nullopt when it ended.
std::optional<Figure> idleProgram(const std::vector<std::string>& argv, int terminal) {
    brisk::test::ChildOptions options;
    options.discardOutput = true;
    if (terminal >= 0) {
        options.stdinFd = terminal;
        options.stdoutFd = terminal;
        options.newSession = true;
    }
    brisk::test::ChildProcess child(argv, options);
    const std::string pid = std::to_string(child.pid());
    if (!child.pump(1000)) return std::nullopt;
    const Counters before = countersOf(pid);
    const auto wallStart = std::chrono::steady_clock::now();
    if (!child.pump(static_cast<int>(kRunMs))) return std::nullopt;
    const Counters after = countersOf(pid);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return Figure{(after.wakes - before.wakes) / wall,
                  100 * (after.cpuSeconds - before.cpuSeconds) / wall};
}

// A pseudo-terminal pair; the far end is kept open by the caller.
std::pair<int, std::string> pseudoTerminal(std::vector<int>& keep) {
    int master = -1;
    int slave = -1;
    openpty(&master, &slave, nullptr, nullptr, nullptr);
    keep.push_back(master);
    keep.push_back(slave);
    return {slave, ttyname(slave)};
}

}  // namespace

int main() {
    char target[64];
    std::snprintf(target, sizeof target, ", target <= %.0f wake-ups/s", kTargetWakes);
    print("client idle, 1 port open", idleWithPorts(1), target);
    const Figure four = idleWithPorts(4);
    print("client idle, 4 ports open", four, target);

    std::vector<int> keep;
    const auto line = pseudoTerminal(keep);
    const auto console = pseudoTerminal(keep);
    if (const auto picocom = idleProgram({"picocom", "-q", line.second}, console.first)) {
        print("picocom idle on a pty", *picocom, "");
    } else {
        std::printf("picocom idle on a pty: did not stay up\n");
    }
    if (const auto loop = idleProgram({POLL_LOOP_PROGRAM, "4"}, -1)) {
        print("bare 100 Hz loop polling 4 ptys", *loop, "");
        std::printf("client idle with 4 ports: %.2f times the bare loop's CPU, target <= 1\n",
                    loop->cpuPercent > 0 ? four.cpuPercent / loop->cpuPercent : 0.0);
    }
    for (int fd : keep) close(fd);
    return 0;
}
