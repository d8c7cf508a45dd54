// Throughput of a 100 KB XMODEM send: on the simulated line at 9600 and 115200 baud (in
// virtual time), over a pseudo-terminal to lrzsz rx (in real time), and lrzsz sx to rx over
// the same kind of pseudo-terminal. The library's runs are reported next to the bound that
// the protocol's own timing sets: every block costs its line time plus one 50 ms poll for
// the answer. A pseudo-terminal does not pace bytes at the rate it is set to, so there the
// line time is nil and the poll is the bound; lrzsz, which waits for each answer without
// polling, has no such bound and is shown for comparison.
//
// Counters: bytes_per_second of the measured transfer; for the library also
// bound_bytes_per_second and of_bound, their ratio; over a pseudo-terminal cpu_percent, the
// processor time of this process (the peers are other processes) over the transfer's wall
// time. The label gives each figure's target.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <brisklane/comm.h>
#include <brisklane/platform_control.hpp>
#include <brisklane/serial.h>
#include <brisklane/sim.hpp>
#include <brisklane/sim_xmodem.hpp>

#include "support/socat_peer.h"

namespace {

constexpr size_t kFileSize = 100 * 1024;
constexpr double kBlocks = (kFileSize + 127) / 128;
constexpr double kCrcFrameBytes = 133;
constexpr double kPollSeconds = 0.050;

std::vector<uint8_t> fileData() {
    std::vector<uint8_t> data(kFileSize);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + i / 251);
    return data;
}

struct Scratch {
    Scratch() {
        folder = std::filesystem::temp_directory_path() /
                 ("brisk_xmodem_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> data = fileData();
        std::ofstream(file("send.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    ~Scratch() { std::filesystem::remove_all(folder); }
    std::string file(const std::string& name) const { return (folder / name).string(); }
    std::filesystem::path folder;
};

void report(benchmark::State& state, double seconds) {
    state.counters["bytes_per_second"] = kFileSize / seconds;
}

void reportWithBound(benchmark::State& state, double seconds, double lineSecondsPerByte) {
    const double bound = kFileSize / (kBlocks * (kCrcFrameBytes * lineSecondsPerByte + kPollSeconds));
    report(state, seconds);
    state.counters["bound_bytes_per_second"] = bound;
    state.counters["of_bound"] = kFileSize / seconds / bound;
}

// This process's processor time so far, in seconds.
double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int32_t baudOf(const benchmark::State& state) { return static_cast<int32_t>(state.range(0)); }

// The library sends to the simulated receiving peer; the time is the virtual time taken.
void SimulatedLine(benchmark::State& state) {
    const Scratch scratch;
    double seconds = 0;
    for (auto _ : state) {
        brisk::PlatformConfig config;
        config.clock = brisk::ClockKind::Virtual;
        brisk::platformStart(config);
        brisk::sim::setLineRecording(false);
        SERIALSTARTUPHWND(0, 0, 0);
        auto peer = std::make_shared<brisk::sim::XmodemReceiverPeer>();
        brisk::sim::attachPeer(1, peer);
        const int16_t handle = SERIALOPENPORT(1, 0, 0, baudOf(state), 8, 1, "N", "");
        const uint64_t start = brisk::platformMicros();
        const int16_t result = SERIALXMODEMTRANSMIT(handle, scratch.file("send.bin").c_str());
        seconds = static_cast<double>(brisk::platformMicros() - start) / 1e6;
        SERIALSHUTDOWN();
        brisk::platformStop();
        if (result != 1 || peer->outcome() != brisk::sim::XmodemOutcome::Completed) {
            state.SkipWithError("the transfer failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    reportWithBound(state, seconds, 10.0 / baudOf(state));
    if (baudOf(state) == 9600) state.SetLabel("target: CPU <= 0.15 s (1000 times real time)");
}
BENCHMARK(SimulatedLine)->Arg(9600)->Arg(115200)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

// Whether the peer program ends with success within 5 s.
bool endsWell(brisk::test::SocatPeer& peer) {
    const brisk::test::ChildEnd end = peer.finish(std::chrono::seconds(5));
    return end.exited && end.status == 0;
}

// Times `run` (the file, the line's path; true when it went well) against `peer` (lrzsz rx
// or sx) at the far end of a pseudo-terminal, in real time.
template <typename Run>
void againstPeer(benchmark::State& state, const std::string& peer, bool library, Run run) {
    const Scratch scratch;
    double seconds = 0;
    double cpu = 0;
    for (auto _ : state) {
        const std::string link = scratch.file("line");
        brisk::test::SocatPeer far(link, peer, scratch.folder.string());
        if (!far.started()) {
            state.SkipWithError("socat or the peer could not be started");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processSeconds();
        const bool done = run(scratch, link);
        cpu = processSeconds() - cpuStart;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!done || !endsWell(far)) {
            state.SkipWithError("the transfer failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    if (library) {
        reportWithBound(state, seconds, 0.0);
        state.counters["cpu_percent"] = 100 * cpu / seconds;
        state.SetLabel("target: of_bound >= 0.97, cpu_percent <= 3");
    } else {
        report(state, seconds);
    }
}

// The library on a pseudo-terminal under the real clock: `transfer` is the exported call.
bool overPty(benchmark::State& state, const std::string& link,
             const std::function<int16_t(int16_t)>& transfer) {
    brisk::PlatformConfig config;
    config.clock = brisk::ClockKind::Real;
    brisk::platformStart(config);
    MapCommToDevice(1, link.c_str());
    SERIALSTARTUPHWND(0, 0, 0);
    const int16_t handle = SERIALOPENPORT(1, 0, 0, baudOf(state), 8, 1, "N", "");
    const int16_t result = transfer(handle);
    SERIALSHUTDOWN();
    brisk::platformStop();
    return result == 1;
}

// The library sends over a pseudo-terminal to rx.
void PseudoTerminal(benchmark::State& state) {
    againstPeer(state, "rx -q -c received.bin", true, [&state](const Scratch& scratch, const std::string& link) {
        const std::string file = scratch.file("send.bin");
        return overPty(state, link, [&](int16_t h) { return SERIALXMODEMTRANSMIT(h, file.c_str()); });
    });
}
BENCHMARK(PseudoTerminal)->Arg(9600)->Arg(115200)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The library receives over a pseudo-terminal from sx.
void PseudoTerminalReceive(benchmark::State& state) {
    againstPeer(state, "sx -q send.bin", true, [&state](const Scratch& scratch, const std::string& link) {
        const std::string file = scratch.file("received.bin");
        return overPty(state, link, [&](int16_t h) { return SERIALXMODEMRECEIVE(h, file.c_str()); });
    });
}
BENCHMARK(PseudoTerminalReceive)->Arg(115200)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// For comparison: lrzsz sx to rx over the same kind of pseudo-terminal.
void LrzszPseudoTerminal(benchmark::State& state) {
    againstPeer(state, "rx -q -c received.bin", false, [&state](const Scratch& scratch, const std::string& link) {
        const std::string file = scratch.file("send.bin");
        const std::string command = "stty -F '" + link + "' raw -echo " + std::to_string(baudOf(state)) +
                                    " && sx -q '" + file + "' < '" + link + "' > '" + link + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    });
}
BENCHMARK(LrzszPseudoTerminal)->Arg(9600)->Arg(115200)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
