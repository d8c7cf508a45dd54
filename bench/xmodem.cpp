// Throughput of a 100 KB XMODEM send: on the simulated line at 9600 and 115200 baud (in
// virtual time), over a pseudo-terminal to lrzsz rx (in real time), and lrzsz sx to rx over
// the same kind of pseudo-terminal. The library's runs are reported next to the bound that
// the protocol's own timing sets: every block costs its line time plus one 50 ms poll for
// the answer. A pseudo-terminal does not pace bytes at the rate it is set to, so there the
// line time is nil and the poll is the bound; lrzsz, which waits for each answer without
// polling, has no such bound and is shown for comparison.
//
// Counters: bytes_per_second of the measured transfer; for the library also
// bound_bytes_per_second and of_bound, their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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
}
BENCHMARK(SimulatedLine)->Arg(9600)->Arg(115200)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

// Whether the peer program ends with success within 5 s.
bool endsWell(brisk::test::SocatPeer& peer) {
    const brisk::test::ChildEnd end = peer.finish(std::chrono::seconds(5));
    return end.exited && end.status == 0;
}

// Times `send` (the file, the line's path; true when it went well) against lrzsz rx at the
// far end of a pseudo-terminal, in real time.
template <typename Send>
void againstRx(benchmark::State& state, bool library, Send send) {
    const Scratch scratch;
    double seconds = 0;
    for (auto _ : state) {
        const std::string link = scratch.file("line");
        brisk::test::SocatPeer rx(link, "rx -q -c received.bin", scratch.folder.string());
        if (!rx.started()) {
            state.SkipWithError("socat or rx could not be started");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const bool sent = send(scratch.file("send.bin"), link);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!sent || !endsWell(rx)) {
            state.SkipWithError("the transfer failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    if (library) {
        reportWithBound(state, seconds, 0.0);
    } else {
        report(state, seconds);
    }
}

// The library sends over a pseudo-terminal.
void PseudoTerminal(benchmark::State& state) {
    againstRx(state, true, [&state](const std::string& file, const std::string& link) {
        brisk::PlatformConfig config;
        config.clock = brisk::ClockKind::Real;
        brisk::platformStart(config);
        MapCommToDevice(1, link.c_str());
        SERIALSTARTUPHWND(0, 0, 0);
        const int16_t handle = SERIALOPENPORT(1, 0, 0, baudOf(state), 8, 1, "N", "");
        const int16_t result = SERIALXMODEMTRANSMIT(handle, file.c_str());
        SERIALSHUTDOWN();
        brisk::platformStop();
        return result == 1;
    });
}
BENCHMARK(PseudoTerminal)->Arg(9600)->Arg(115200)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// For comparison: lrzsz sx to rx over the same kind of pseudo-terminal.
void LrzszPseudoTerminal(benchmark::State& state) {
    againstRx(state, false, [&state](const std::string& file, const std::string& link) {
        const std::string command = "stty -F '" + link + "' raw -echo " + std::to_string(baudOf(state)) +
                                    " && sx -q '" + file + "' < '" + link + "' > '" + link + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    });
}
BENCHMARK(LrzszPseudoTerminal)->Arg(9600)->Arg(115200)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
