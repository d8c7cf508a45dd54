// COM1 over loopback RFC 2217 (ser2net serving a pseudo-terminal) next to COM1 on a
// pseudo-terminal directly, under the real clock; the far end is the terminal's other side.
//   BM_Megabyte/route/from_far: 1 MB written with WriteComm and read at the far end
//     (direction 0), or written at the far end and read with ReadComm (1); route 0 the
//     pseudo-terminal, 1 RFC 2217, 2 RFC 2217 with ser2net's character delay off (it
//     otherwise gathers the device's bytes for at least 1 ms before it sends them on), 3
//     RFC 2217 with ser2net's buffers at 4096 bytes (by default it sends the device's bytes
//     in segments of 64, which the network link gathers in receive pauses).
//     bytes_per_second is the rate of the bytes that arrived, timed to the last one's
//     arrival (or to the end of the transmit queue); lost_bytes counts those that
//     did not (a receive queue that overflowed: a backend that reads more than the queue
//     has room for drops the rest, the network route leaves it with the server).
//     cpu_ms_per_MB is the library thread's own CPU time (the far end and ser2net run
//     elsewhere) per megabyte moved. At the end the receiving CPU of RFC 2217 is printed
//     next to the pseudo-terminal's and the target (at most twice as much).
//   BM_ArrivalLatency/route: one byte written at the far end until ReadComm has it, idling
//     between reads as a client does; the time per iteration is the latency.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <brisklane/comm.h>
#include <brisklane/comm_routes.h>
#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ser2net_server.h"

namespace {

constexpr size_t kMegabyte = 1 << 20;
constexpr auto kQuietEnd = std::chrono::milliseconds(300);
constexpr double kMostCpuOfAPty = 2.0;  // RFC 2217's receiving CPU against a pty's
constexpr int kSer2netBuffer = 4096;    // route 3: ser2net's buffers as large as a pty's reads

// The CPU time of the calling thread, in seconds.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Receiving CPU seconds and megabytes by route, over every run, for the comparison
// printed at the end.
struct Received {
    double cpu = 0;
    double megabytes = 0;
    double perMegabyteMs() const { return megabytes > 0 ? cpu * 1000 / megabytes : 0; }
};
std::map<int64_t, Received>& received() {
    static std::map<int64_t, Received> figures;
    return figures;
}

// A real-clock system with COM1 open on a fresh pseudo-terminal, directly or through
// ser2net on 127.0.0.1.
struct Line {
    int master = -1;
    int slave = -1;
    int16_t handle = -1;
    std::string folder;
    std::unique_ptr<brisk::test::Ser2netServer> server;

    explicit Line(int64_t route) {
        brisk::platformStart(brisk::PlatformConfig{});
        openpty(&master, &slave, nullptr, nullptr, nullptr);
        std::string path = ttyname(slave);
        if (route > 0) {
            std::string pattern = (std::filesystem::temp_directory_path() / "brisk-XXXXXX").string();
            folder = mkdtemp(pattern.data());
            server = std::make_unique<brisk::test::Ser2netServer>(
                path, folder, brisk::test::Ser2netServer::Accepter::Rfc2217, route != 2,
                route == 3 ? kSer2netBuffer : 0);
            path = server->route();
        }
        MapCommToRoute(1, path.c_str(), nullptr, 0);
        handle = OpenComm("COM1", 16384, 16384);
        DCB dcb{};
        GetCommState(handle, &dcb);
        BuildCommDCB("COM1:115200,n,8,1", &dcb);
        SetCommState(&dcb);
    }
    ~Line() {
        brisk::platformStop();
        server.reset();
        if (!folder.empty()) std::filesystem::remove_all(folder);
        close(master);
        close(slave);
    }
};

// The far end runs on a thread of its own with blocking reads or writes on the terminal,
// so that the library's thread waits only for what the library waits for.
void BM_Megabyte(benchmark::State& state) {
    Line line(state.range(0));
    if (line.handle < 0) state.SkipWithError("COM1 could not be opened");
    const bool fromDriver = state.range(1) == 0;
    std::vector<uint8_t> data(kMegabyte);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
    fcntl(line.master, F_SETFL, fcntl(line.master, F_GETFL) & ~O_NONBLOCK);
    std::vector<uint8_t> buffer(16384);
    size_t total = 0;
    size_t lost = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double cpuAtStart = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        auto last = start;  // when the last byte moved
        std::atomic<bool> farDone{false};
        std::thread farEnd([&] {
            size_t done = 0;
            while (done < data.size()) {
                const ssize_t n = fromDriver ? read(line.master, buffer.data(), buffer.size())
                                             : write(line.master, data.data() + done,
                                                     std::min<size_t>(data.size() - done, 8192));
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            farDone = true;
        });
        size_t moved = 0;
        uint8_t chunk[8192];
        // Reading ends when all has come, or nothing has for a while after the far end ended.
        while (moved < data.size() &&
               !(farDone && std::chrono::steady_clock::now() - last > kQuietEnd)) {
            const size_t want = std::min(data.size() - moved, sizeof chunk);
            const int16_t n = fromDriver ? WriteComm(line.handle, data.data() + moved,
                                                     static_cast<int16_t>(want))
                                         : ReadComm(line.handle, chunk, static_cast<int16_t>(want));
            // A count is negative while an error is pending: a full transmit queue, or a
            // receive queue that overflowed and lost bytes.
            moved += static_cast<size_t>(n < 0 ? -n : n);
            if (n < 0) GetCommError(line.handle, nullptr);
            if (n != 0) last = std::chrono::steady_clock::now();
            if (n <= 0 || static_cast<size_t>(n) < want) SystemIdle();
        }
        COMSTAT status{};
        while (GetCommError(line.handle, &status), status.cbOutQue > 0) SystemIdle();
        farEnd.join();
        if (fromDriver) last = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(last - start).count());
        cpu += threadCpuSeconds() - cpuAtStart;
        total += moved;
        lost += data.size() - moved;
    }
    state.SetBytesProcessed(static_cast<int64_t>(total));
    state.counters["lost_bytes"] = static_cast<double>(lost);
    const Received run{cpu, static_cast<double>(total) / kMegabyte};
    state.counters["cpu_ms_per_MB"] = run.perMegabyteMs();
    if (!fromDriver) {
        Received& all = received()[state.range(0)];
        all.cpu += run.cpu;
        all.megabytes += run.megabytes;
    }
}

void BM_ArrivalLatency(benchmark::State& state) {
    Line line(state.range(0));
    if (line.handle < 0) state.SkipWithError("COM1 could not be opened");
    fcntl(line.master, F_SETFL, fcntl(line.master, F_GETFL) | O_NONBLOCK);
    const uint8_t byte = 'a';
    uint8_t got = 0;
    for (auto _ : state) {
        if (write(line.master, &byte, 1) != 1) state.SkipWithError("the far end took nothing");
        while (ReadComm(line.handle, &got, 1) == 0) SystemIdle();
    }
}

BENCHMARK(BM_Megabyte)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"route", "from_far"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_ArrivalLatency)->DenseRange(0, 2)->ArgName("route")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::map<int64_t, Received>& cpu = received();
    if (cpu.count(0) == 0 || cpu.at(0).perMegabyteMs() <= 0) return 0;
    const double pty = cpu.at(0).perMegabyteMs();
    for (const auto& [route, label] : {std::pair<int64_t, const char*>{1, "ser2net's 64-byte buffers"},
                                       {3, "ser2net's buffers at 4096 bytes"}}) {
        if (cpu.count(route) == 0) continue;
        const double net = cpu.at(route).perMegabyteMs();
        std::printf("receive CPU per MB: rfc2217 (%s) %.1f ms, pty %.1f ms: %.2f times (target "
                    "at most %.1f)\n",
                    label, net, pty, net / pty, kMostCpuOfAPty);
    }
    return 0;
}
