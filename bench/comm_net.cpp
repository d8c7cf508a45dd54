// COM1 over loopback RFC 2217 (ser2net serving a pseudo-terminal) next to COM1 on a
// pseudo-terminal directly, under the real clock; the far end is the terminal's other side.
//   BM_Megabyte/route/direction: 1 MB written with WriteComm and read at the far end
//     (direction 0), or written at the far end and read with ReadComm (1); route 0 the
//     pseudo-terminal, 1 RFC 2217, 2 RFC 2217 with ser2net's character delay off (it
//     otherwise gathers the device's bytes for at least 1 ms before it sends them on).
//     bytes_per_second is the rate.
//   BM_ArrivalLatency/route: one byte written at the far end until ReadComm has it, idling
//     between reads as a client does; the time per iteration is the latency.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <brisklane/comm.h>
#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ser2net_server.h"

namespace {

constexpr size_t kMegabyte = 1 << 20;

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
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        std::string path = ttyname(slave);
        if (route > 0) {
            std::string pattern = (std::filesystem::temp_directory_path() / "brisk-XXXXXX").string();
            folder = mkdtemp(pattern.data());
            server = std::make_unique<brisk::test::Ser2netServer>(
                path, folder, brisk::test::Ser2netServer::Accepter::Rfc2217, route == 1);
            path = server->route();
        }
        MapCommToDevice(1, path.c_str());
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

void BM_Megabyte(benchmark::State& state) {
    Line line(state.range(0));
    if (line.handle < 0) state.SkipWithError("COM1 could not be opened");
    const bool fromDriver = state.range(1) == 0;
    std::vector<uint8_t> data(kMegabyte);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
    std::vector<uint8_t> buffer(16384);
    for (auto _ : state) {
        size_t sent = 0;
        size_t received = 0;
        while (received < data.size()) {
            if (sent < data.size()) {
                const size_t chunk = std::min<size_t>(data.size() - sent, 8192);
                const ssize_t n = fromDriver ? WriteComm(line.handle, data.data() + sent,
                                                         static_cast<int16_t>(chunk))
                                             : write(line.master, data.data() + sent, chunk);
                if (n > 0) sent += static_cast<size_t>(n);
            }
            const ssize_t n = fromDriver ? read(line.master, buffer.data(), buffer.size())
                                         : ReadComm(line.handle, buffer.data(),
                                                    static_cast<int16_t>(buffer.size()));
            if (n > 0) {
                received += static_cast<size_t>(n);
            } else {
                SystemIdle();
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ArrivalLatency(benchmark::State& state) {
    Line line(state.range(0));
    if (line.handle < 0) state.SkipWithError("COM1 could not be opened");
    const uint8_t byte = 'a';
    uint8_t got = 0;
    for (auto _ : state) {
        if (write(line.master, &byte, 1) != 1) state.SkipWithError("the far end took nothing");
        while (ReadComm(line.handle, &got, 1) == 0) SystemIdle();
    }
}

BENCHMARK(BM_Megabyte)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"route", "from_far"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ArrivalLatency)->DenseRange(0, 2)->ArgName("route")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
