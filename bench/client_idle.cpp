// A library client that only pumps messages, with 1 and 4 ports open on pseudo-terminals
// under the real clock, for 5 s each: the figure is this process's processor time over the
// wall time, as a share of one core (target: at most 0.5 % with 4 ports).
#include <brisklane/comm.h>
#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>
#include <brisklane/serial.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr double kTargetPercent = 0.5;
constexpr DWORD kRunMs = 5000;

double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void idleWithPorts(int count) {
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
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = processSeconds();
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < kRunMs && GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    const double cpu = processSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    SERIALSHUTDOWN();
    brisk::platformStop();
    for (int fd : fds) close(fd);
    std::printf("client idle, %d port%s open: %.3f %% of a core (%.4f s CPU in %.2f s), target <= %.1f %%\n",
                count, count == 1 ? "" : "s", 100 * cpu / wall, cpu, wall, kTargetPercent);
}

}  // namespace

int main() {
    idleWithPorts(1);
    idleWithPorts(4);
    return 0;
}
