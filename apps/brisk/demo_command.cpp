// brisk demo: the whole road on simulated lines, with no hardware. The library starts in
// monitor mode, dials a simulated Hayes modem on COM1, sends a generated file with XMODEM
// to a simulated receiver behind the modem (which refuses one block once, to show a
// retry), hangs up and sums up. Its story is told in numbered steps on standard output;
// the monitor's lines, thousands for a transfer, go to standard error only with -m, or to
// a file with --monitor-log.
#include <brisklane/serial.h>
#include <brisklane/sim_modem.hpp>
#include <brisklane/sim_xmodem.hpp>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "end_signals.h"
#include "exit_status.h"
#include "late_start_peer.h"
#include "modem_answer.h"
#include "session.h"

namespace brisk::app {

namespace {

constexpr size_t kBlock = 128;
// The far end starts its receiver this long after the call connects: later than the dial's
// next tick, which would take an early invitation for part of the modem's answer.
constexpr uint64_t kReceiverStartMicros = 1'500'000;
constexpr uint8_t kFirstFill = 0x1A;  // the last block is completed with SUB, then zeros
const char* const kDialText = "ATDT5550123";

struct DemoOptions {
    int32_t baud = 9600;
    size_t size = 4000;
    bool showMonitor = false;
    ConsoleChoices console;
};

void step(int number, const std::string& text) {
    std::printf("%d. %s\n", number, text.c_str());
    std::fflush(stdout);
}

// A file whose bytes all differ from their neighbours' in a way a fault would show.
std::vector<uint8_t> generatedData(size_t size) {
    std::vector<uint8_t> data(size);
    uint32_t state = 0x2545F491;
    for (uint8_t& byte : data) {
        state = state * 1664525 + 1013904223;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return data;
}

// A scratch directory for the generated file, removed with everything in it.
class ScratchFile {
public:
    ScratchFile() {
        char pattern[] = "/tmp/brisk-demo-XXXXXX";
        if (mkdtemp(pattern) != nullptr) directory_ = pattern;
    }
    ~ScratchFile() {
        if (directory_.empty()) return;
        unlink(path().c_str());
        rmdir(directory_.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool write(const std::vector<uint8_t>& data) const {
        if (directory_.empty()) return false;
        std::ofstream file(path(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
        return static_cast<bool>(file);
    }
    std::string path() const { return directory_ + "/demo.bin"; }

private:
    std::string directory_;
};

// The receiver keeps whole blocks: the data, then the fill of the last block.
bool sameWithFill(const std::vector<uint8_t>& sent, const std::vector<uint8_t>& received) {
    const size_t blocks = (sent.size() + kBlock - 1) / kBlock;
    if (received.size() != blocks * kBlock) return false;
    for (size_t i = 0; i < received.size(); ++i) {
        const uint8_t expected = i < sent.size() ? sent[i] : i == sent.size() ? kFirstFill : 0;
        if (received[i] != expected) return false;
    }
    return true;
}

void printSummary(int16_t result, const std::vector<uint8_t>& sent,
                  const sim::XmodemReceiverPeer& receiver, DWORD elapsedMs, bool same) {
    const size_t received = receiver.received().size();
    const size_t blocks = received / kBlock;
    const size_t frames = receiver.frames().size();
    const size_t retries = frames > blocks ? frames - blocks : 0;
    std::printf("Summary\n");
    std::printf("  %s\n", resultLine(result, transferMeaning(Direction::Transmit, result)).c_str());
    std::printf("  bytes:   %zu sent; %zu received, of them %zu fill bytes of the last block\n",
                sent.size(), received, received > sent.size() ? received - sent.size() : 0);
    std::printf("  blocks:  %zu taken by the receiver; %zu sent, so %zu %s\n", blocks, frames,
                retries, retries == 1 ? "retry" : "retries");
    std::printf("  time:    %.1f s, %.0f bytes per second\n", elapsedMs / 1000.0,
                elapsedMs > 0 ? sent.size() * 1000.0 / elapsedMs : 0.0);
    std::printf("  the received file %s the sent one\n", same ? "equals" : "DIFFERS FROM");
}

int runDemo(const DemoOptions& options) {
    const std::vector<uint8_t> data = generatedData(options.size);
    ScratchFile file;
    if (!file.write(data)) {
        note("cannot write the demo's file in /tmp");
        return kExitSetup;
    }

    sim::XmodemReceiverOptions receiving;
    receiving.crc = true;
    receiving.nakBlock = 2;
    receiving.nakTimes = 1;
    auto receiver = std::make_shared<sim::XmodemReceiverPeer>(receiving);
    sim::HayesModemSettings modemSettings;
    modemSettings.dialResult = "CONNECT 9600";
    modemSettings.dialDelayMs = 1500;
    auto modem = std::make_shared<sim::HayesModem>(modemSettings);
    modem->setRemote(std::make_shared<LateStartPeer>(receiver, kReceiverStartMicros));

    const EndSignals signals(false);  // Ctrl-C presses Cancel of the dial or the transfer
    Session session(options.console, options.showMonitor);
    if (!session.startLibrary(true)) return kExitSetup;
    MapCommToSimulation(1);
    sim::attachPeer(1, modem);
    LineOptions line;
    line.baud = options.baud;
    int status = kExitOk;
    const std::optional<int16_t> handle = session.openPort(1, "COM1 sim:modem", line, status);
    if (!handle) return status;
    step(1, "Lines set up: COM1 at " + std::to_string(options.baud) +
                " 8N1 to a simulated Hayes modem; at the far end a simulated XMODEM receiver");

    const EndSignals::Dialogs shown(session.desktop());  // a signal cancels the dial too
    if (EndSignals::caught() != 0) return EndSignals::report();
    step(2, std::string("Dial: ") + kDialText + " (the modem answers after 1.5 s)");
    const int16_t dialed = SERIALDIAL(*handle, kDialText);
    step(3, "Answer: " + lastModemAnswer() + "; " + resultLine(dialed, dialMeaning(dialed)));
    if (dialed == 1 && EndSignals::caught() != 0) SERIALMODEMHANGUP(*handle);
    if (EndSignals::caught() != 0) return EndSignals::report();
    if (dialed != 1) return exitForResult(dialed);

    const size_t blocks = (data.size() + kBlock - 1) / kBlock;
    step(4, "Transfer: " + std::to_string(data.size()) + " bytes in " + std::to_string(blocks) +
                " blocks with XMODEM; the receiver asks for CRC and refuses block 2 once");
    session.desktop().showFileAs(file.path(), "demo.bin");
    const DWORD started = GetTickCount();
    int16_t result;
    {
        const EndSignals::Transfer underWay;
        result = SERIALXMODEMTRANSMIT(*handle, file.path().c_str());
    }
    const DWORD elapsed = GetTickCount() - started;

    SERIALMODEMHANGUP(*handle);
    if (EndSignals::caught() != 0) return EndSignals::report();
    step(5, "Hang-up: DTR dropped for 200 ms, the modem leaves the call");
    const bool same = sameWithFill(data, receiver->received());
    step(6, std::string("Comparison: the received file ") +
                (same ? "equals the sent one, with the fill of its last block"
                      : "DIFFERS FROM the sent one"));
    printSummary(result, data, *receiver, elapsed, same);
    if (!options.showMonitor && options.console.monitorLog.empty()) {
        std::printf("The traffic monitor's lines: brisk demo -m, or --monitor-log FILE\n");
    }
    if (result != 1) return exitForResult(result);
    return same ? kExitOk : kExitMismatch;
}

CommandRun defineDemo(CLI::App& command) {
    auto options = std::make_shared<DemoOptions>();
    command.add_option("-b,--baud", options->baud, "line rate in bits per second")
        ->check(CLI::Range(300, 115200))
        ->capture_default_str();
    command.add_option("--size", options->size, "bytes in the generated file")
        ->check(CLI::Range(0, 1 << 20))
        ->capture_default_str();
    command.add_flag("-m,--monitor", options->showMonitor,
                     "the traffic monitor's lines on standard error");
    addConsoleOptions(command, options->console);
    command.footer(
        "Exit status: 0 when the file arrived intact; 1 when it arrived different; "
        "10 + n when the dial or the transfer ended with -n (10: no connection); 128 + n when "
        "signal n ended it (SIGTERM, SIGHUP, SIGQUIT: the dial or transfer cancelled, the "
        "modem hung up). Ctrl-C presses Cancel.");
    return [options] { return runDemo(*options); };
}

}  // namespace

const CommandDefinition kDemoCommand = {
    "demo",
    "no hardware needed: dial a simulated modem and send a generated file with "
    "XMODEM (CRC) to a simulated receiver behind it; the library in monitor mode, its "
    "lines shown with -m or written with --monitor-log",
    defineDemo};

}  // namespace brisk::app
