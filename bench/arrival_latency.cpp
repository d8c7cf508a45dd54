// Arrival latency on a pseudo-terminal under the real clock: a thread writes one byte at the
// far end every 70 to 90 ms (so that the writes do not keep step with the library's 10 ms
// tick); the client's window is told of the arrival by the library and reads the byte. The
// figure is the time from the write to the handler, p50 and p99 over 150 arrivals
// (target: p99 at most 11 ms, the tick plus service).
#include <brisklane/comm.h>
#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>
#include <brisklane/serial.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kArrivals = 150;
constexpr double kTargetP99Ms = 11;
constexpr UINT kArrival = WM_USER + 1;

std::atomic<int64_t> writtenAt{0};  // steady-clock nanoseconds of the last write
std::vector<double> latencies;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

LRESULT clientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kArrival) return DefWindowProc(window, message, wParam, lParam);
    latencies.push_back(static_cast<double>(nowNs() - writtenAt.load()) / 1e6);
    char buffer[64];
    while (SERIALRECEIVEHWND(buffer, sizeof buffer) > 0) {
    }
    return 0;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main() {
    brisk::platformStart(brisk::PlatformConfig{});
    int master = -1;
    int slave = -1;
    openpty(&master, &slave, nullptr, nullptr, nullptr);
    MapCommToDevice(1, ttyname(slave));
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = clientProc;
    windowClass.lpszClassName = "LatencyClient";
    RegisterClass(&windowClass);
    const HWND window = CreateWindow("LatencyClient", "", WS_OVERLAPPED, 0, 0, 0, 0, 0, 0, 0, nullptr);
    SERIALSTARTUPHWND(0, window, kArrival);
    SERIALOPENPORT(1, 0, 0, 115200, 8, 1, "N", "");
    std::thread writer([master] {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> gapMs(70, 90);
        for (int i = 0; i < kArrivals; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs(random)));
            writtenAt.store(nowNs());
            const char byte = 'a';
            if (write(master, &byte, 1) != 1) return;
        }
    });
    MSG msg;
    while (latencies.size() < static_cast<size_t>(kArrivals) && GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    writer.join();
    SERIALSHUTDOWN();
    brisk::platformStop();
    close(master);
    close(slave);
    std::printf("arrival latency on a pty: p50 %.2f ms, p99 %.2f ms over %zu arrivals, target p99 <= %.0f ms\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99), latencies.size(), kTargetP99Ms);
    return 0;
}
