// The fast transfers: 1 MB over a pseudo-terminal with brisk send and brisk receive for
// each protocol, next to lrzsz moving the same file in the same run (sx -> rx for XMODEM,
// sx -k -> rx for XMODEM-1K, sb -> rb for YMODEM, sz -> rz for ZMODEM), with wall time and
// the measured side's CPU time, and ZMODEM brisk to brisk (through a socat pair of
// pseudo-terminals, next to sz -> rz through the same pair); Kermit next to C-Kermit (kermit -s ->
// kermit -r), and brisk to brisk; then 1K blocks on a simulated 115200 bit/s line (virtual time)
// against the line rate. With --large the ZMODEM rows run again with 10 MB.
//
// Every row prints brisk's figure, the reference's, their ratio, the target and PASS or
// FAIL. Targets: wall and CPU time at most lrzsz's (ZMODEM, brisk to brisk included: wall
// within 1.1 times, CPU within 1.5 times), Kermit's the same against C-Kermit, and at least
// 90 % of the line rate on the simulated line. Each pseudo-terminal figure is the median
// of five runs, taken in turns with the reference's; brisk's reference is lrzsz playing the
// same side on the same pseudo-terminal, and each CPU figure is the program's own, without
// the shell that starts it. The XMODEM rows also print the floor, bench_xmodem_floor: the
// protocol's calls alone, in C, without a target.
#include <brisklane/serial.h>
#include <brisklane/transfer.h>
#include <unistd.h>

#include <algorithm>
#include <brisklane/platform_control.hpp>
#include <brisklane/sim.hpp>
#include <brisklane/sim_xmodem.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/socat_peer.h"

namespace {

constexpr size_t kFileSize = 1024 * 1024;
constexpr size_t kLargeFileSize = 10 * kFileSize;

std::vector<uint8_t> fileData(size_t size) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + i / 251);
    return data;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Scratch {
    explicit Scratch(size_t size = kFileSize) {
        folder = std::filesystem::temp_directory_path() / ("brisk_fast_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> data = fileData(size);
        std::ofstream(folder / "image.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    ~Scratch() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

struct Run {
    bool ok = false;
    double wall = 0;  // seconds
    double cpu = 0;   // seconds, user and system, of the measured side
};

// The pseudo-terminal the far end's socat makes, and `command` with LINK standing for it.
std::string linkPath(const Scratch& scratch) { return (scratch.folder / "line").string(); }

std::string withLink(const Scratch& scratch, std::string command) {
    for (size_t at; (at = command.find("LINK")) != std::string::npos;) {
        command.replace(at, 4, "'" + linkPath(scratch) + "'");
    }
    return command;
}

constexpr auto kPeerWaitsAtMost = std::chrono::milliseconds(500);

// The CPU time of a program whose script wrote bash's `times` into `file`: the
// second line, the children's user and system time ("0m0.04s 0m0.01s").
double timesCpu(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    double total = 0;
    for (size_t at = 0; (at = line.find('m', at)) != std::string::npos; ++at) {
        const size_t minutesAt = line.rfind(' ', at) == std::string::npos ? 0 : line.rfind(' ', at) + 1;
        total += std::stod(line.substr(minutesAt, at - minutesAt)) * 60 + std::stod(line.substr(at + 1));
    }
    return total;
}

// Runs `measured` (a shell command; LINK in it is the pseudo-terminal) against `peer`,
// started at the far end by socat in `peerFolder`, after `prepare` (a shell command, not
// measured); both must end well, and `check` must hold afterwards. With `peerMayWait` the
// peer may still be waiting for a last word when the measured side has ended: it is given a
// moment, then ended, and only the measured side and the file count.
//
// The CPU is the measured program's own, for brisk and its peers alike, without the shell
// that std::system starts: `measured` runs in a bash script that writes bash's `times`
// (to the millisecond; dash's counts in ticks of 10 ms, more than sz takes for 1 MB).
template <typename Check>
Run timed(const Scratch& scratch, const std::string& peer, const std::filesystem::path& peerFolder,
          const std::string& measured, Check check, const std::string& prepare = "", bool peerMayWait = false) {
    const std::string link = linkPath(scratch);
    brisk::test::SocatPeer far(link, peer, peerFolder.string());
    if (!far.started()) return {};
    if (!prepare.empty() && std::system(withLink(scratch, prepare).c_str()) != 0) return {};
    const std::filesystem::path script = scratch.folder / "measured.sh";
    const std::filesystem::path cpuFile = scratch.folder / "measured_cpu.txt";
    std::ofstream(script) << withLink(scratch, measured) << "; s=$?; times > '" << cpuFile.string()
                          << "'; exit $s\n";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(("bash '" + script.string() + "'").c_str());
    Run run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = timesCpu(cpuFile);
    const brisk::test::ChildEnd end = far.finish(peerMayWait ? kPeerWaitsAtMost : std::chrono::seconds(10));
    run.ok = status == 0 && (peerMayWait || (end.exited && end.status == 0)) && check();
    if (!run.ok) {
        std::fprintf(stderr, "failed: %s (status %d; peer %s, status %d; file %s)\n", measured.c_str(),
                     status, end.exited ? "ended" : "did not end", end.status, check() ? "whole" : "not whole");
    }
    return run;
}

// ZMODEM's sender has the last word ("OO"), XMODEM's and YMODEM's receiver (the ACK of the
// EOT). lrzsz flushes its terminal as it ends, which on a pseudo-terminal can drop that last
// word before socat has read it (rz then waits 10 s for an "OO" that never comes); the far
// end, under socat, has a socket pair that no flush reaches. A reference whose side with the
// last word is on the pseudo-terminal therefore does not wait for the far end to finish.
struct Side {
    const char* protocol;     // brisk's --protocol
    const char* lrzszSends;   // the lrzsz sender's command (file image.bin in the folder)
    const char* lrzszTakes;   // the lrzsz receiver's command (writes into its folder)
    const char* receivedAs;   // the name the receiver writes
    bool senderSpeaksLast;
    const char* floorBlock;  // the floor program's block size for the side ("": none)
};

const Side kSides[] = {
    {"xmodem", "sx image.bin", "rx -c got.bin", "got.bin", false, "128"},
    {"xmodem-1k", "sx -k image.bin", "rx -c got.bin", "got.bin", false, "1024"},
    {"ymodem", "sb image.bin", "rb", "image.bin", false, ""},
    {"zmodem", "sz image.bin", "rz", "image.bin", true, ""},
};

struct Target {
    double wall;  // brisk's wall time at most this many times the reference's; 0: shown only
    double cpu;   // and its CPU time; 0: not measured
};
constexpr Target kPlainTarget{1.0, 1.0};
constexpr Target kZmodemTarget{1.1, 1.5};
// Each row the median of so many runs; brisk's runs alternate with the reference's, so that
// a spell of load on the machine falls on both alike.
constexpr int kRuns = 5;

// The median of `all`, each figure on its own; ok when every run was.
Run medianOf(const std::vector<Run>& all) {
    const auto middle = [&](auto field) {
        std::vector<double> values;
        for (const Run& run : all) values.push_back(run.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    Run run;
    run.ok = std::all_of(all.begin(), all.end(), [](const Run& r) { return r.ok; });
    run.wall = middle(&Run::wall);
    run.cpu = middle(&Run::cpu);
    return run;
}

// The median of kRuns runs of `measure`.
template <typename Measure>
Run median(Measure measure) {
    std::vector<Run> all;
    for (int i = 0; i < kRuns; ++i) all.push_back(measure());
    return medianOf(all);
}

// The medians of kRuns runs of each of `measures`, taken in turns.
std::vector<Run> inTurns(const std::vector<std::function<Run()>>& measures) {
    std::vector<std::vector<Run>> runs(measures.size());
    for (int i = 0; i < kRuns; ++i) {
        for (size_t m = 0; m < measures.size(); ++m) runs[m].push_back(measures[m]());
    }
    std::vector<Run> medians;
    for (const std::vector<Run>& all : runs) medians.push_back(medianOf(all));
    return medians;
}

void printHeader(const char* title, const char* reference) {
    std::printf("%-24s %8s %8s %6s %6s  %8s %8s %6s %6s\n", title, "brisk", reference, "wall", "target", "brisk",
                reference, "cpu", "target");
}

// brisk's figures next to the reference's (lrzsz or C-Kermit playing the same side), their
// ratios against `target`, and PASS or FAIL.
void printRow(const char* what, const Run& brisk, const Run& reference, Target target) {
    const double referenceCpu = reference.cpu;
    const double wall = brisk.wall / reference.wall;
    bool pass = brisk.ok && reference.ok && wall <= target.wall;
    std::printf("%-24s %6.3f s %6.3f s %5.2fx", what, brisk.wall, reference.wall, wall);
    if (target.wall == 0) {
        std::printf("\n");
        return;
    }
    std::printf(" %5.2fx", target.wall);
    if (target.cpu > 0) {
        const double cpu = referenceCpu > 0 ? brisk.cpu / referenceCpu : 0;
        pass = pass && referenceCpu > 0 && cpu <= target.cpu;
        std::printf("  %6.3f s %6.3f s %5.2fx %5.2fx", brisk.cpu, referenceCpu, cpu, target.cpu);
    } else {
        std::printf("  %44s", "");
    }
    std::printf("  %s%s\n", pass ? "PASS" : "FAIL",
                !brisk.ok ? " (brisk failed)" : !reference.ok ? " (the reference failed)" : "");
}

// brisk's figures next to the floor's (bench_xmodem_floor, the fewest calls the protocol
// needs): what brisk costs beyond the calls themselves. No target: lrzsz is the reference.
void printFloor(const Run& brisk, const Run& floor) {
    std::printf("%-24s %6s   %6.3f s %5.2fx %6s  %8s %6.3f s %5.2fx%s\n", "  floor (calls alone)",
                "", floor.wall, brisk.wall / floor.wall, "", "", floor.cpu,
                floor.cpu > 0 ? brisk.cpu / floor.cpu : 0, floor.ok ? "" : "  (the floor failed)");
}

// A sender and a receiver over a socat pair of pseudo-terminals, each a shell command in
// which A and B stand for the two terminals; the receiver (on B, in the folder "in") is
// started first: the wall time from the start of the send to the end of both. With
// `receiverMayWait` a receiver still waiting for a last word that the sender's flush
// dropped (see Side) is given a moment, then ended, and the send's end counts.
template <typename Check>
Run throughPair(const Scratch& scratch, const std::string& receiving, const std::string& sending, Check check,
                bool receiverMayWait = false) {
    const std::filesystem::path in = scratch.folder / "in";
    std::filesystem::remove_all(in);
    std::filesystem::create_directories(in);
    const std::string a = (scratch.folder / "a").string(), b = (scratch.folder / "b").string();
    const auto onPair = [&](std::string command) {
        for (size_t at; (at = command.find("LINE_")) != std::string::npos;) {
            command.replace(at, 6, "'" + (command[at + 5] == 'A' ? a : b) + "'");
        }
        return command;
    };
    brisk::test::ChildOptions quiet;
    quiet.discardOutput = true;
    brisk::test::ChildProcess pair({"socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b}, quiet);
    while (!std::filesystem::exists(b) && pair.pump(10)) {
    }
    brisk::test::ChildProcess receiver({"sh", "-c", onPair(receiving)}, brisk::test::quietIn(in.string()));
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(onPair(sending).c_str());
    auto end = std::chrono::steady_clock::now();
    const brisk::test::ChildEnd received =
        receiver.wait(receiverMayWait ? kPeerWaitsAtMost : std::chrono::seconds(20));
    if (!received.timedOut) end = std::chrono::steady_clock::now();
    Run run;
    run.wall = std::chrono::duration<double>(end - start).count();
    run.ok = status == 0 && (receiverMayWait || (received.exited && received.status == 0)) && check();
    return run;
}

// brisk send to brisk receive over a socat pair of pseudo-terminals.
template <typename Check>
Run briskToBrisk(const Scratch& scratch, const std::string& brisk, const std::string& protocol, Check check) {
    return throughPair(scratch, brisk + " receive --protocol " + protocol + " LINE_B .",
                       brisk + " send --protocol " + protocol + " LINE_A '" +
                           (scratch.folder / "image.bin").string() + "' >/dev/null 2>&1",
                       check);
}

void pseudoTerminal(const std::string& brisk, size_t size, bool zmodemOnly) {
    const Scratch scratch(size);
    const std::filesystem::path in = scratch.folder / "in";
    const std::string original = readFile(scratch.folder / "image.bin");
    const std::string folder = scratch.folder.string();
    const std::string title = std::to_string(size / kFileSize) + " MB over a pty";
    printHeader(title.c_str(), "lrzsz");
    for (const Side& side : kSides) {
        const bool zmodem = std::string(side.protocol) == "zmodem";
        if (zmodemOnly && !zmodem) continue;
        const bool batch = zmodem || std::string(side.protocol) == "ymodem";
        const Target target = zmodem ? kZmodemTarget : kPlainTarget;
        const auto receivedWhole = [&] {
            const std::string got = readFile(in / side.receivedAs);
            // XMODEM keeps the last block's fill; YMODEM cuts it to the exact size.
            return got.compare(0, original.size(), original) == 0 && (!batch || got.size() == original.size());
        };
        const auto fresh = [&] {
            std::filesystem::remove_all(in);
            std::filesystem::create_directories(in);
        };
        const std::string image = "'" + folder + "/image.bin'";
        const std::string into = batch ? "'" + in.string() + "'" : "'" + in.string() + "/" + side.receivedAs + "'";

        // The reference for each of brisk's sides: lrzsz playing that side on the
        // pseudo-terminal, the other lrzsz program at the far end; the terminal is made raw
        // beforehand and the CPU is the program's alone. A program with the last word on the
        // pseudo-terminal can lose it to its own flush as it ends (see Side): the far end is
        // then ended once the measured side has, the file whole.
        const std::string raw = "stty -F LINK raw -echo";
        // One side played on the pseudo-terminal by `command`, the lrzsz program of the other
        // side at the far end.
        const auto againstLrzsz = [&](bool sending, const std::string& command,
                                      const std::string& prepare = "", bool peerMayWait = false) {
            fresh();
            return timed(scratch, sending ? side.lrzszTakes : side.lrzszSends,
                         sending ? in : scratch.folder, command, receivedWhole, prepare, peerMayWait);
        };
        const auto lrzszPlaying = [&](bool sending) {
            const std::string near = sending ? side.lrzszSends : side.lrzszTakes;
            const std::string nearFolder = sending ? folder : in.string();
            return againstLrzsz(sending, "cd '" + nearFolder + "' && " + near + " <LINK >LINK 2>/dev/null",
                                raw, sending == side.senderSpeaksLast);
        };
        const auto briskPlaying = [&](bool sending) {
            return againstLrzsz(sending, brisk + (sending ? " send" : " receive") + " --protocol " +
                                             side.protocol + " LINK " + (sending ? image : into) +
                                             " >/dev/null 2>&1");
        };
        Run lrzszSend;
        // The floor: the fewest calls the protocol needs, in C (bench_xmodem_floor).
        const bool floored = *side.floorBlock != '\0';
        const auto floorPlaying = [&](bool sending) {
            return againstLrzsz(sending,
                                std::string(XMODEM_FLOOR_PROGRAM) +
                                    (sending ? " send " + std::string(side.floorBlock) + " " + image
                                             : " receive " + into) +
                                    " <LINK >LINK",
                                raw);
        };
        for (const bool sending : {true, false}) {
            std::vector<std::function<Run()>> measures{[&] { return lrzszPlaying(sending); },
                                                       [&] { return briskPlaying(sending); }};
            if (floored) measures.push_back([&] { return floorPlaying(sending); });
            const std::vector<Run> runs = inTurns(measures);
            const std::string what = std::string(sending ? "send " : "receive ") + side.protocol;
            printRow(what.c_str(), runs[1], runs[0], target);
            if (floored) printFloor(runs[1], runs[2]);
            if (sending) lrzszSend = runs[0];
        }
        if (zmodem) {
            // Brisk to brisk crosses two pseudo-terminals and socat between them: its
            // reference is sz -> rz over the same pair, taken in turns with it, and sz on one
            // pseudo-terminal is shown beside it.
            const std::vector<Run> pairs = inTurns(
                {[&] {
                     return throughPair(scratch, "rz <LINE_B >LINE_B 2>/dev/null",
                                        "cd '" + folder + "' && sz image.bin <LINE_A >LINE_A 2>/dev/null",
                                        receivedWhole, true);
                 },
                 [&] { return briskToBrisk(scratch, brisk, side.protocol, receivedWhole); }});
            printRow("brisk to brisk zmodem", pairs[1], pairs[0], {kZmodemTarget.wall, 0});
            printRow("  sz on one pty", pairs[1], lrzszSend, {});
        }
    }
    std::printf(
        "(lrzsz: sx -> rx -c, sx -k -> rx -c, sb -> rb, sz -> rz, the side brisk plays on the "
        "pty;\n"
        " brisk to brisk: sz -> rz over the same socat pair of ptys;\n"
        " CPU of the program alone; each figure the median of %d runs in turns)\n",
        kRuns);
}

// C-Kermit wants a terminal of its own for its line: socat's options after the command give
// it one. Binary mode, no init file.
std::string underSocat(const std::string& kermitArguments) {
    return "kermit -Y -q -i " + kermitArguments + ",pty,raw,echo=0,setsid,ctty";
}

// Kermit: C-Kermit to C-Kermit, brisk to and from C-Kermit, and brisk to brisk.
void kermitPseudoTerminal(const std::string& brisk) {
    const Scratch scratch;
    const std::filesystem::path in = scratch.folder / "in";
    const std::string original = readFile(scratch.folder / "image.bin");
    const std::string folder = scratch.folder.string();
    const std::string image = "'" + folder + "/image.bin'";
    const auto fresh = [&] {
        std::filesystem::remove_all(in);
        std::filesystem::create_directories(in);
    };
    // C-Kermit's send names the file in upper case, another C-Kermit and brisk as it is.
    const auto receivedWhole = [&] {
        std::string got;
        for (const auto& entry : std::filesystem::directory_iterator(in)) got = readFile(entry.path());
        return got == original;
    };
    printHeader("1 MB, Kermit", "C-Kermit");

    // The reference for each of brisk's sides: C-Kermit playing that side on the
    // pseudo-terminal, the other C-Kermit at the far end (its own terminal from socat); the
    // CPU is the program's alone, each figure the median of kRuns runs in turns with brisk's.
    // One side played on the pseudo-terminal by `command`, C-Kermit playing the other at the
    // far end.
    const auto againstKermit = [&](bool sending, const std::string& command) {
        fresh();
        return timed(scratch, underSocat(sending ? "-r" : "-s image.bin"), sending ? in : scratch.folder,
                     command, receivedWhole);
    };
    const auto kermitPlaying = [&](bool sending) {
        return againstKermit(sending, "cd '" + (sending ? folder : in.string()) +
                                          "' && kermit -Y -q -i -l LINK -b 115200 " +
                                          (sending ? "-s image.bin" : "-r") + " >/dev/null 2>&1");
    };
    const auto briskPlaying = [&](bool sending) {
        return againstKermit(sending, brisk + (sending ? " send --protocol kermit LINK " + image
                                                       : " receive --protocol kermit LINK '" + in.string() + "'") +
                                          " >/dev/null 2>&1");
    };
    const std::vector<Run> sends =
        inTurns({[&] { return kermitPlaying(true); }, [&] { return briskPlaying(true); }});
    printRow("send kermit", sends[1], sends[0], kPlainTarget);
    const std::vector<Run> takes =
        inTurns({[&] { return kermitPlaying(false); }, [&] { return briskPlaying(false); }});
    printRow("receive kermit", takes[1], takes[0], kPlainTarget);

    const Run both = median([&] { return briskToBrisk(scratch, brisk, "kermit", receivedWhole); });
    printRow("brisk to brisk kermit", both, sends[0], {kPlainTarget.wall, 0});
    std::printf(
        "(C-Kermit: kermit -s -> kermit -r, the side brisk plays on the pty; medians of %d runs in "
        "turns)\n",
        kRuns);
}

// 1K blocks on a simulated 115200 bit/s line, each way, in virtual time.
void simulatedLine() {
    const Scratch scratch;
    constexpr int32_t kBaud = 115200;
    constexpr double kLineRate = kBaud / 10.0;  // bytes per second, 8N1
    constexpr double kLineRateTarget = 90;      // per cent
    const std::vector<uint8_t> data = fileData(kFileSize);
    for (const bool transmit : {true, false}) {
        brisk::PlatformConfig config;
        config.clock = brisk::ClockKind::Virtual;
        brisk::platformStart(config);
        brisk::sim::setLineRecording(false);
        SERIALSTARTUPHWND(0, 0, 0);
        std::shared_ptr<brisk::sim::XmodemReceiverPeer> receiver;
        if (transmit) {
            receiver = std::make_shared<brisk::sim::XmodemReceiverPeer>();
            brisk::sim::attachPeer(1, receiver);
        } else {
            brisk::sim::attachPeer(1, std::make_shared<brisk::sim::XmodemSenderPeer>(
                                          data, brisk::sim::XmodemSenderOptions{.blockSize = 1024}));
        }
        const int16_t handle = SERIALOPENPORT(1, 0, 0, kBaud, 8, 1, "N", "");
        SerialTransferOptions options;
        SERIALTRANSFERDEFAULTS(&options);
        options.protocol = SERIAL_PROTOCOL_XMODEM_1K;
        const std::string image = (scratch.folder / "image.bin").string();
        const std::string got = (scratch.folder / "got.bin").string();
        const char* paths[] = {image.c_str()};
        const uint64_t start = brisk::platformMicros();
        const int16_t result = transmit ? SERIALTRANSFERSEND(handle, paths, 1, &options)
                                        : SERIALTRANSFERRECEIVE(handle, got.c_str(), &options);
        const double seconds = static_cast<double>(brisk::platformMicros() - start) / 1e6;
        SERIALSHUTDOWN();
        brisk::platformStop();
        const double share = 100.0 * kFileSize / seconds / kLineRate;
        std::printf("%-30s %8.2f s  %8.0f B/s  %5.1f %% of the line rate, target %.0f %%  %s\n",
                    transmit ? "simulated 115200, 1K send" : "simulated 115200, 1K receive", seconds,
                    kFileSize / seconds, share, kLineRateTarget, result == 1 && share >= kLineRateTarget ? "PASS" : "FAIL");
    }
}

}  // namespace

// Without an argument the 1 MB rows, Kermit's and the simulated line's; --large adds the
// ZMODEM rows with 10 MB. A part's name runs only its rows: lrzsz (1 MB), zmodem (its 1 MB
// rows), large (10 MB), kermit, simulated.
int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    const bool large = only == "--large";
    const auto runs = [&](const std::string& part) {
        if (only.empty() || large) return part != "large" || large;
        return only == part;
    };
    const bool known = only.empty() || large || only == "lrzsz" || only == "zmodem" || only == "large" ||
                       only == "kermit" || only == "simulated";
    if (argc > 2 || !known) {
        std::fprintf(stderr, "usage: %s [--large | lrzsz | zmodem | large | kermit | simulated]\n", argv[0]);
        return 2;
    }
    if (runs("lrzsz")) pseudoTerminal(BRISK_PROGRAM, kFileSize, false);
    if (only == "zmodem") pseudoTerminal(BRISK_PROGRAM, kFileSize, true);
    if (runs("large")) pseudoTerminal(BRISK_PROGRAM, kLargeFileSize, true);
    if (runs("kermit")) kermitPseudoTerminal(BRISK_PROGRAM);
    if (runs("simulated")) simulatedLine();
    return 0;
}
