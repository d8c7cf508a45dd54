// COM1 on a pseudo-terminal under the real clock.
//   BM_IdlePortPolledEvery10ms: one second of an open, idle port whose queue is asked for
//     every 10 ms, idling between (as the library's arrival check does); the CPU column is
//     the cost of that second.
//   BM_MegabyteOverPty/0 and /1: 1 MB written with WriteComm and read at the far end, and
//     1 MB written at the far end and read with ReadComm; bytes_per_second is the rate.
#include <benchmark/benchmark.h>
#include <brisklane/comm.h>
#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr size_t kMegabyte = 1 << 20;

// A real-clock system with COM1 open on a fresh pseudo-terminal.
struct PtyPort {
    int master = -1;
    int slave = -1;
    int16_t handle = -1;

    PtyPort() {
        brisk::platformStart(brisk::PlatformConfig{});
        openpty(&master, &slave, nullptr, nullptr, nullptr);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        MapCommToDevice(1, ttyname(slave));
        handle = OpenComm("COM1", 16384, 16384);
        DCB dcb{};
        GetCommState(handle, &dcb);
        BuildCommDCB("COM1:115200,n,8,1", &dcb);
        SetCommState(&dcb);
    }
    ~PtyPort() {
        brisk::platformStop();
        close(master);
        close(slave);
    }
};

void BM_IdlePortPolledEvery10ms(benchmark::State& state) {
    PtyPort pty;
    if (pty.handle < 0) state.SkipWithError("COM1 could not be opened");
    COMSTAT status{};
    for (auto _ : state) {
        const DWORD start = GetTickCount();
        DWORD nextQuery = start;
        while (GetTickCount() - start < 1000) {
            if (GetTickCount() - nextQuery < 0x80000000u) {
                GetCommError(pty.handle, &status);
                nextQuery += 10;
            }
            SystemIdle();
        }
    }
}

void BM_MegabyteOverPty(benchmark::State& state) {
    PtyPort pty;
    if (pty.handle < 0) state.SkipWithError("COM1 could not be opened");
    const bool fromDriver = state.range(0) == 0;
    std::vector<uint8_t> data(kMegabyte);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
    std::vector<uint8_t> buffer(16384);
    for (auto _ : state) {
        size_t sent = 0;
        size_t received = 0;
        while (received < data.size()) {
            if (sent < data.size()) {
                const size_t chunk = std::min<size_t>(data.size() - sent, 8192);
                const ssize_t n = fromDriver ? WriteComm(pty.handle, data.data() + sent,
                                                         static_cast<int16_t>(chunk))
                                             : write(pty.master, data.data() + sent, chunk);
                if (n > 0) sent += static_cast<size_t>(n);
            }
            const ssize_t n = fromDriver ? read(pty.master, buffer.data(), buffer.size())
                                         : ReadComm(pty.handle, buffer.data(),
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

BENCHMARK(BM_IdlePortPolledEvery10ms)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_MegabyteOverPty)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
