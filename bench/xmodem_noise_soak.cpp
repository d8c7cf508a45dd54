// XMODEM and Kermit through a noisy line, on the virtual clock: many transfers each way
// between the library and the simulated XMODEM peers, and the tests' independent Kermit
// peers, in CRC and checksum mode (Kermit: the 3-character CRC and the single character),
// with bits flipped, bytes dropped and bytes doubled at random on both ways of the line at
// a rate per byte of each kind. Every transfer is judged by what the library's caller
// learns and what the file holds (a Kermit file has no fill):
//
//   identical        result 1, and the received file is the sent one with its fill (the
//                    library fills with SUB and zeros, the sending peer with SUB bytes)
//   honest failure   a result other than 1
//   different file   result 1, but the received file differs: the one outcome that lies
//   hang             no byte moved for 3 minutes, or 2 hours passed (the transfer is then
//                    cancelled, so the run goes on)
//
// Usage: bench_xmodem_noise_soak [--transfers N] [--max-size BYTES] [--seed S] [--verbose]
// Exits 1 when a CRC transfer ended as a different file or any transfer hung.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>
#include <brisklane/serial.h>
#include <brisklane/sim.hpp>
#include <brisklane/sim_xmodem.hpp>
#include <brisklane/transfer.h>

#include "kermit/kermit_peer.h"

#include "noise_random.h"

namespace {

using namespace brisk;
using bench::mix;
using bench::randomFile;

enum Outcome { Identical, HonestFailure, DifferentFile, Hang, OutcomeCount };

struct Cell {
    bool kermit;
    bool librarySends;
    bool crc;
    uint32_t oneIn;
    uint64_t counts[OutcomeCount] = {};
    sim::RandomNoiseCounts faults;
    double virtualSeconds = 0;
};

struct Options {
    int transfers = 100;
    size_t maxSize = 8192;
    uint64_t seed = 1;
    bool verbose = false;  // a line for every transfer that did not end identical
};

// The file as a receiver that keeps whole blocks has it: SUB, then zeros, up to the block.
std::vector<uint8_t> padded(std::vector<uint8_t> data) {
    if (data.size() % 128 != 0) {
        data.push_back(0x1A);
        data.resize((data.size() + 127) / 128 * 128, 0);
    }
    return data;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Cancels a transfer that has stopped moving bytes: its ticks come from the transfer's own
// pumping waits.
struct Watchdog {
    static constexpr uint64_t kStillMicros = 180'000'000;
    static constexpr uint64_t kLongestMicros = 7'200'000'000;

    std::function<size_t()> progress;
    size_t lastProgress = 0;
    uint64_t lastMove = 0;
    uint64_t start = 0;
    bool fired = false;

    static Watchdog* current;
    static void tick(HWND, UINT, UINT, DWORD) {
        Watchdog& w = *current;
        const uint64_t now = platformMicros();
        if (const size_t p = w.progress(); p != w.lastProgress) {
            w.lastProgress = p;
            w.lastMove = now;
        }
        if (!w.fired && (now - w.lastMove > kStillMicros || now - w.start > kLongestMicros)) {
            w.fired = true;
            SERIALCANCELTRANSFER();
        }
    }
};
Watchdog* Watchdog::current = nullptr;

HWND watchWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "SoakWatch";
    RegisterClass(&wc);
    return CreateWindow("SoakWatch", "", 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

void addCounts(sim::RandomNoiseCounts& to, const sim::RandomNoiseCounts& from) {
    to.bytes += from.bytes;
    to.flips += from.flips;
    to.drops += from.drops;
    to.duplicates += from.duplicates;
}

Outcome runOne(Cell& cell, uint64_t seed, const Options& options, const std::string& folder) {
    PlatformConfig config;
    config.clock = ClockKind::Virtual;
    platformStart(config);
    sim::setLineRecording(false);
    SERIALSTARTUPHWND(0, 0, 0);

    const std::vector<uint8_t> data = randomFile(seed, options.maxSize);
    const std::string sendPath = folder + "/send.bin";
    const std::string receivePath = folder + "/received.bin";
    std::shared_ptr<sim::XmodemReceiverPeer> receiver;
    std::shared_ptr<sim::XmodemSenderPeer> sender;
    std::shared_ptr<test::KermitReceiverPeer> kermitReceiver;
    std::shared_ptr<test::KermitSenderPeer> kermitSender;
    const test::KermitParams kermitParams{.longMax = 1000, .window = 4, .check = cell.crc ? 3 : 1};
    Watchdog watchdog;
    const auto kermitProgress = [](const std::vector<test::KermitHeard>& heard) { return heard.size(); };
    if (cell.kermit && cell.librarySends) {
        std::ofstream(sendPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        kermitReceiver = std::make_shared<test::KermitReceiverPeer>(kermitParams);
        sim::attachPeer(1, kermitReceiver);
        watchdog.progress = [&] { return kermitProgress(kermitReceiver->heard()); };
    } else if (cell.kermit) {
        kermitSender = std::make_shared<test::KermitSenderPeer>(
            std::vector<test::KermitFile>{{"received.bin", data, {}}}, kermitParams);
        sim::attachPeer(1, kermitSender);
        watchdog.progress = [&] { return kermitProgress(kermitSender->heard()); };
    } else if (cell.librarySends) {
        std::ofstream(sendPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        receiver = std::make_shared<sim::XmodemReceiverPeer>(sim::XmodemReceiverOptions{.crc = cell.crc});
        sim::attachPeer(1, receiver);
        watchdog.progress = [&] { return receiver->heard().size() + receiver->sent().size(); };
    } else {
        sender = std::make_shared<sim::XmodemSenderPeer>(data, sim::XmodemSenderOptions{.acceptCrc = cell.crc});
        sim::attachPeer(1, sender);
        watchdog.progress = [&] { return sender->heard().size() + sender->sent().size(); };
    }
    const int16_t handle = SERIALOPENPORT(1, 0, 0, 115200, 8, 1, "N", "");
    const sim::RandomNoise noise{.flipOneIn = cell.oneIn, .dropOneIn = cell.oneIn,
                                 .duplicateOneIn = cell.oneIn, .seed = mix(seed ^ 0x5EED)};
    sim::injectRandomNoise(1, sim::Way::Incoming, noise);
    sim::injectRandomNoise(1, sim::Way::Outgoing, {noise.flipOneIn, noise.dropOneIn,
                                                   noise.duplicateOneIn, mix(noise.seed)});

    watchdog.start = watchdog.lastMove = platformMicros();
    Watchdog::current = &watchdog;
    SetTimer(watchWindow(), 1, 1000, &Watchdog::tick);
    SerialTransferOptions kermitOptions;
    SERIALTRANSFERDEFAULTS(&kermitOptions);
    kermitOptions.protocol = SERIAL_PROTOCOL_KERMIT;
    kermitOptions.check = cell.crc ? SERIAL_CHECK_CRC : SERIAL_CHECK_CHECKSUM;
    kermitOptions.flags = SERIAL_TRANSFER_REPLACE;
    const char* sendText = sendPath.c_str();
    int16_t result = 0;
    if (cell.kermit) {
        result = cell.librarySends ? SERIALTRANSFERSEND(handle, &sendText, 1, &kermitOptions)
                                   : SERIALTRANSFERRECEIVE(handle, folder.c_str(), &kermitOptions);
    } else {
        result = cell.librarySends ? SERIALXMODEMTRANSMIT(handle, sendPath.c_str())
                                   : SERIALXMODEMRECEIVE(handle, receivePath.c_str());
    }
    cell.virtualSeconds += static_cast<double>(platformMicros() - watchdog.start) / 1e6;
    addCounts(cell.faults, sim::randomNoiseCounts(1, sim::Way::Incoming));
    addCounts(cell.faults, sim::randomNoiseCounts(1, sim::Way::Outgoing));
    std::vector<uint8_t> arrived;
    std::vector<uint8_t> expected = data;
    if (cell.kermit && cell.librarySends) {
        if (kermitReceiver->files().size() == 1) arrived = kermitReceiver->files()[0].data;
    } else if (cell.kermit) {
        arrived = readFile(receivePath);
    } else {
        arrived = cell.librarySends ? receiver->received() : readFile(receivePath);
        expected = cell.librarySends ? padded(data) : sender->paddedData();
    }
    std::filesystem::remove(receivePath);
    SERIALSHUTDOWN();
    platformStop();

    const Outcome outcome = watchdog.fired ? Hang
                            : result != 1  ? HonestFailure
                            : arrived == expected ? Identical
                                                  : DifferentFile;
    if (options.verbose && outcome != Identical) {
        size_t same = 0;
        while (same < arrived.size() && same < expected.size() && arrived[same] == expected[same]) ++same;
        std::printf("  seed %llu: result %d, %zu bytes expected, %zu arrived, first difference at %zu\n",
                    static_cast<unsigned long long>(seed), result, expected.size(), arrived.size(), same);
    }
    return outcome;
}

std::string rateText(uint32_t oneIn) { return "1/" + std::to_string(oneIn); }

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--verbose") {
            options.verbose = true;
            --i;
            continue;
        }
        if (i + 1 == argc) name.clear();
        const unsigned long long value = std::strtoull(argv[i + 1], nullptr, 10);
        if (name == "--transfers") options.transfers = static_cast<int>(value);
        else if (name == "--max-size") options.maxSize = value > 0 ? value : 1;
        else if (name == "--seed") options.seed = value;
        else {
            std::fprintf(stderr, "usage: %s [--transfers N] [--max-size BYTES] [--seed S] [--verbose]\n", argv[0]);
            std::exit(2);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brisk_noise_soak_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);

    std::vector<Cell> cells;
    for (bool kermit : {false, true}) {
        for (uint32_t oneIn : {10000u, 1000u}) {
            for (bool crc : {true, false}) {
                for (bool librarySends : {true, false}) {
                    Cell cell{};
                    cell.kermit = kermit;
                    cell.librarySends = librarySends;
                    cell.crc = crc;
                    cell.oneIn = oneIn;
                    cells.push_back(cell);
                }
            }
        }
    }
    std::printf("%d transfers per row, 1 to %zu bytes, 115200 baud; each of flip, drop and "
                "double at the rate on both ways\n\n",
                options.transfers, options.maxSize);
    std::printf("%-8s %-16s %-8s %-8s %9s %14s %14s %5s %8s %8s %8s %10s\n", "protocol", "direction", "check",
                "rate", "identical", "honest failure", "different file", "hang", "flips",
                "drops", "doubles", "virtual s");
    bool lied = false;
    for (size_t c = 0; c < cells.size(); ++c) {
        Cell& cell = cells[c];
        for (int i = 0; i < options.transfers; ++i) {
            const uint64_t seed = mix(options.seed * 1'000'003 + c * 100'003 + static_cast<uint64_t>(i));
            ++cell.counts[runOne(cell, seed, options, folder.string())];
        }
        std::printf("%-8s %-16s %-8s %-8s %9llu %14llu %14llu %5llu %8llu %8llu %8llu %10.0f\n",
                    cell.kermit ? "Kermit" : "XMODEM", cell.librarySends ? "library -> peer" : "peer -> library",
                    cell.crc ? "CRC" : "checksum", rateText(cell.oneIn).c_str(),
                    static_cast<unsigned long long>(cell.counts[Identical]),
                    static_cast<unsigned long long>(cell.counts[HonestFailure]),
                    static_cast<unsigned long long>(cell.counts[DifferentFile]),
                    static_cast<unsigned long long>(cell.counts[Hang]),
                    static_cast<unsigned long long>(cell.faults.flips),
                    static_cast<unsigned long long>(cell.faults.drops),
                    static_cast<unsigned long long>(cell.faults.duplicates), cell.virtualSeconds);
        std::fflush(stdout);
        if (cell.counts[Hang] != 0 || (cell.crc && cell.counts[DifferentFile] != 0)) lied = true;
    }
    std::filesystem::remove_all(folder);
    return lied ? 1 : 0;
}
