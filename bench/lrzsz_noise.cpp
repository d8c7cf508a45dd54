// XMODEM, ZMODEM or Kermit through a noisy relay over pseudo-terminals, in real time: the
// reference peer to itself (lrzsz sx to rx, sz to rz, C-Kermit to C-Kermit), the library to
// the peer's receive (rx, rz, kermit -r) and the peer's send (sx, sz, kermit -s) to the
// library, with bits flipped, bytes dropped and bytes doubled at random between the two
// ends, each kind at a rate per byte, both ways. It judges every transfer as the
// virtual-clock soak does (identical file, honest failure, different file, hang) and prints
// one line for the row asked for:
//
//   bench_lrzsz_noise --pair lrzsz|send|receive --check crc|checksum --rate N
//                     [--protocol xmodem|zmodem|kermit] [--engine paced|prompt]
//                     [--transfers K] [--max-size BYTES] [--seed S] [--verbose]
//
// (--pair lrzsz is the peer to itself, whichever the protocol.) The library's XMODEM is
// the exported calls' (--engine paced, the default) or the extended transfer's with the
// prompt wait, as `brisk send` and `brisk receive` run it (--engine prompt). With ZMODEM the check is
// CRC-32 (--check crc) or CRC-16 (--check checksum, which asks for the 16-bit CRC: ZMODEM
// has no checksum); with Kermit the check the library proposes is the 3-character CRC or
// the single character, which C-Kermit (offering the CRC) then agrees to; C-Kermit to
// C-Kermit runs at its own default, the CRC, in either row. ZMODEM and Kermit files must
// arrive exactly, with no fill.
//
// The peers run under socat, as the interop tests run them; the relay is a child process
// that copies between socat's terminal and the far end's (a second socat, or a
// pseudo-terminal whose other side the library opens). A success is the receiving end's
// word: its exit status, or the library's result; "hang" is a transfer still running after
// 10 minutes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <brisklane/comm.h>
#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>
#include <brisklane/serial.h>
#include <brisklane/transfer.h>

#include "noise_random.h"
#include "support/socat_peer.h"

namespace {

using namespace brisk;
using Clock = std::chrono::steady_clock;

constexpr auto kHangLimit = std::chrono::minutes(10);

enum class Protocol { Xmodem, Zmodem, Kermit };

struct Options {
    std::string pair = "lrzsz";
    Protocol protocol = Protocol::Xmodem;
    bool prompt = false;  // XMODEM through the extended transfer's prompt wait
    bool crc = true;
    uint32_t oneIn = 1000;
    int transfers = 10;
    size_t maxSize = 4096;
    uint64_t seed = 1;
    bool verbose = false;  // a line per transfer
};

// One way of the relay: flips, drops and doubles at the rate, from its own seed.
struct Faults {
    uint32_t oneIn;
    uint64_t state;
    bool chooses() { return oneIn != 0 && (state = bench::mix(state)) % oneIn == 0; }
    void pass(uint8_t byte, std::vector<uint8_t>& out) {
        const unsigned bit = (state = bench::mix(state)) % 8;
        const bool flip = chooses(), drop = chooses(), duplicate = chooses();
        if (flip) byte ^= static_cast<uint8_t>(1u << bit);
        if (drop) return;
        out.push_back(byte);
        if (duplicate) out.push_back(byte);
    }
};

void makeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

void writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The relay between two terminal descriptors, in a child process of its own.
class Relay {
public:
    Relay(int a, int b, uint32_t oneIn, uint64_t seed) {
        pid_ = fork();
        if (pid_ != 0) return;
        Faults ways[2] = {{oneIn, bench::mix(seed)}, {oneIn, bench::mix(seed + 1)}};
        const int fds[2] = {a, b};
        std::vector<uint8_t> in(4096), out;
        for (;;) {
            pollfd polls[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (poll(polls, 2, -1) < 0) _exit(0);
            for (int i = 0; i < 2; ++i) {
                if ((polls[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                const ssize_t n = read(fds[i], in.data(), in.size());
                if (n <= 0) {
                    usleep(10000);  // the far end is between opens
                    continue;
                }
                out.clear();
                for (ssize_t k = 0; k < n; ++k) ways[i].pass(in[static_cast<size_t>(k)], out);
                writeAll(fds[1 - i], out);
            }
        }
    }
    ~Relay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

int openTerminal(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd >= 0) makeRaw(fd);
    return fd;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sent data, whatever fill the sender put after it.
bool sameFile(const std::vector<uint8_t>& got, const std::vector<uint8_t>& sent) {
    if (got.size() < sent.size() || got.size() > (sent.size() + 127) / 128 * 128) return false;
    if (!std::equal(sent.begin(), sent.end(), got.begin())) return false;
    for (size_t i = sent.size(); i < got.size(); ++i) {
        if (got[i] != 0x1A && got[i] != 0) return false;
    }
    return true;
}

// The peer's receive (into the current folder's "in", or as received.bin for XMODEM) and
// send of send.bin, and their names in the table.
struct PeerCommands {
    std::string receive, send, receiveName, sendName;
};

PeerCommands peerCommands(const Options& options) {
    switch (options.protocol) {
    case Protocol::Zmodem:
        return {std::string("cd in && rz -q") + (options.crc ? "" : " -o"),
                std::string("sz -q") + (options.crc ? "" : " -o") + " send.bin", "rz", "sz"};
    case Protocol::Kermit: {
        // C-Kermit wants a terminal of its own for its line: socat's options give it one.
        const std::string terminal = ",pty,raw,echo=0,setsid,ctty";
        return {"cd in && kermit -Y -q -i -r" + terminal, "kermit -Y -q -i -s send.bin" + terminal, "kermit -r",
                "kermit -s"};
    }
    case Protocol::Xmodem:
        break;
    }
    return {std::string("rx -q ") + (options.crc ? "-c " : "") + "received.bin", "sx -q send.bin", "rx", "sx"};
}

enum Outcome { Identical, HonestFailure, DifferentFile, Hang, OutcomeCount };

// The library's transfer over the pseudo-terminal at `device`, cancelled at the hang limit:
// the exported XMODEM calls, or XMODEM with the prompt wait, ZMODEM or Kermit through the
// extended transfer (a ZMODEM or Kermit receive into `file`'s folder).
int16_t libraryTransfer(const Options& options, bool send, const std::string& device, const std::string& file,
                        bool& hung) {
    static Clock::time_point deadline;
    static bool* flag = nullptr;
    deadline = Clock::now() + kHangLimit;
    flag = &hung;
    PlatformConfig config;
    config.clock = ClockKind::Real;
    platformStart(config);
    MapCommToDevice(1, device.c_str());
    SERIALSTARTUPHWND(0, 0, 0);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "RelayWatch";
    RegisterClass(&wc);
    const HWND watch = CreateWindow("RelayWatch", "", 0, 0, 0, 0, 0, 0, 0, 0, 0);
    SetTimer(watch, 1, 1000, [](HWND, UINT, UINT, DWORD) {
        if (Clock::now() > deadline && !*flag) {
            *flag = true;
            SERIALCANCELTRANSFER();
        }
    });
    // The queue brisk receive opens for the streaming protocols, and brisk's default one for
    // XMODEM.
    const bool streaming = options.protocol != Protocol::Xmodem;
    const int16_t handle =
        SERIALOPENPORT(1, streaming ? 32767 : options.prompt ? 4096 : 0, 0, 115200, 8, 1, "N", "");
    int16_t result;
    if (streaming || options.prompt) {
        SerialTransferOptions chosen;
        SERIALTRANSFERDEFAULTS(&chosen);
        if (!streaming) {
            // The sender takes what rx asks for; the receiver asks for the check given.
            chosen.check = send || options.crc ? SERIAL_CHECK_RECEIVER_CHOICE : SERIAL_CHECK_CHECKSUM;
        } else if (options.protocol == Protocol::Zmodem) {
            chosen.protocol = SERIAL_PROTOCOL_ZMODEM;
            chosen.check = options.crc ? SERIAL_CHECK_RECEIVER_CHOICE : SERIAL_CHECK_CRC;
        } else {
            chosen.protocol = SERIAL_PROTOCOL_KERMIT;
            chosen.check = options.crc ? SERIAL_CHECK_CRC : SERIAL_CHECK_CHECKSUM;
        }
        const std::string into = streaming ? std::filesystem::path(file).parent_path().string() : file;
        const char* paths[] = {file.c_str()};
        result = send ? SERIALTRANSFERSEND(handle, paths, 1, &chosen)
                      : SERIALTRANSFERRECEIVE(handle, into.c_str(), &chosen);
    } else {
        result = send ? SERIALXMODEMTRANSMIT(handle, file.c_str()) : SERIALXMODEMRECEIVE(handle, file.c_str());
    }
    SERIALSHUTDOWN();
    platformStop();
    return result;
}

Outcome runOne(const Options& options, uint64_t seed, const std::filesystem::path& folder) {
    const std::vector<uint8_t> data = bench::randomFile(seed, options.maxSize);
    const std::string sendPath = (folder / "send.bin").string();
    // ZMODEM's and Kermit's receivers write the file under the sender's name, in a folder of
    // their own.
    const bool named = options.protocol != Protocol::Xmodem;
    const std::filesystem::path in = folder / "in";
    std::filesystem::remove_all(in);
    std::filesystem::create_directories(in);
    const std::string receivePath = named ? (in / "send.bin").string() : (folder / "received.bin").string();
    std::filesystem::remove(receivePath);
    std::ofstream(sendPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    const PeerCommands peer = peerCommands(options);
    const std::string& rx = peer.receive;
    const std::string& sx = peer.send;

    // Each transfer's terminals have names of their own: a socat that is still ending
    // keeps its link for a moment, and the next transfer must not open that one.
    const std::string tag = std::to_string(seed);
    const std::string linkA = (folder / ("a" + tag)).string(), linkB = (folder / ("b" + tag)).string();
    bool success = false;
    bool hung = false;
    int result = 0;  // rx's exit status, or the library's result
    if (options.pair == "lrzsz") {
        test::SocatPeer sender(linkA, sx, folder.string());
        test::SocatPeer receiver(linkB, rx, folder.string());
        const int a = openTerminal(sender.line()), b = openTerminal(receiver.line());
        {
            const Relay relay(a, b, options.oneIn, seed);
            const test::ChildEnd end = receiver.finish(kHangLimit);
            hung = end.timedOut;
            result = end.exited ? end.status : -100 - end.signal;
            success = end.exited && end.status == 0;
        }
        close(a);
        close(b);
    } else {
        const bool librarySends = options.pair == "send";
        test::SocatPeer peer(linkA, librarySends ? rx : sx, folder.string());
        int master = -1, slave = -1;
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return HonestFailure;
        makeRaw(slave);
        const int a = openTerminal(peer.line());
        {
            const Relay relay(master, a, options.oneIn, seed);
            result = libraryTransfer(options, librarySends, name, librarySends ? sendPath : receivePath, hung);
            success = result == 1;
            if (librarySends) peer.finish(std::chrono::seconds(15));  // the peer writes its file
        }
        close(a);
        close(master);
        close(slave);
    }
    // C-Kermit's send names the file in upper case: the one file in the folder is the one.
    std::string arrivedPath = receivePath;
    if (options.protocol == Protocol::Kermit) {
        for (const auto& entry : std::filesystem::directory_iterator(in)) arrivedPath = entry.path().string();
    }
    const std::vector<uint8_t> got = readFile(arrivedPath);
    const bool same = named ? got == data : sameFile(got, data);
    const Outcome outcome = hung ? Hang : !success ? HonestFailure : same ? Identical : DifferentFile;
    if (options.verbose) {
        std::printf("  seed %llu: %zu bytes, result %d, outcome %d\n", static_cast<unsigned long long>(seed),
                    data.size(), result, static_cast<int>(outcome));
    }
    return outcome;
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--verbose") {
            options.verbose = true;
            --i;
            continue;
        }
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        if (name == "--pair") options.pair = value;
        else if (name == "--protocol") options.protocol = value == "zmodem" ? Protocol::Zmodem
                                                        : value == "kermit" ? Protocol::Kermit
                                                                            : Protocol::Xmodem;
        else if (name == "--engine") options.prompt = value == "prompt";
        else if (name == "--check") options.crc = value == "crc";
        else if (name == "--rate") options.oneIn = static_cast<uint32_t>(std::stoul(value));
        else if (name == "--transfers") options.transfers = std::stoi(value);
        else if (name == "--max-size") options.maxSize = std::max<size_t>(1, std::stoul(value));
        else if (name == "--seed") options.seed = std::stoull(value);
    }
    if (options.pair != "lrzsz" && options.pair != "send" && options.pair != "receive") {
        std::fprintf(stderr, "usage: %s --pair lrzsz|send|receive --check crc|checksum --rate N "
                             "[--protocol xmodem|zmodem|kermit] [--engine paced|prompt] [--transfers K] "
                             "[--max-size BYTES] [--seed S] [--verbose]\n", argv[0]);
        std::exit(2);
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brisk_lrzsz_noise_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    uint64_t counts[OutcomeCount] = {};
    const auto start = Clock::now();
    for (int i = 0; i < options.transfers; ++i) {
        ++counts[runOne(options, bench::mix(options.seed * 7919 + static_cast<uint64_t>(i)), folder)];
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const PeerCommands peer = peerCommands(options);
    const std::string pair = options.pair == "lrzsz" ? peer.sendName + " -> " + peer.receiveName
                             : options.pair == "send" ? "library -> " + peer.receiveName
                                                      : peer.sendName + " -> library";
    const char* check = options.protocol == Protocol::Zmodem ? (options.crc ? "CRC-32" : "CRC-16")
                        : options.crc                         ? "CRC"
                                                              : "checksum";
    std::printf("%-22s %-8s 1/%-6u %9llu %14llu %14llu %5llu %10.1f\n", pair.c_str(), check, options.oneIn,
                static_cast<unsigned long long>(counts[Identical]),
                static_cast<unsigned long long>(counts[HonestFailure]),
                static_cast<unsigned long long>(counts[DifferentFile]),
                static_cast<unsigned long long>(counts[Hang]), seconds / options.transfers);
    std::filesystem::remove_all(folder);
    return 0;
}
