// `brisk term` against hostile Telnet servers of our own on loopback
// (hostile_telnet_server.py): floods of option requests before and after the negotiation,
// garbage commands, a subnegotiation that never ends, data without end. Each run's memory
// (the peak resident size in /proc/PID/status) stays under 64 MB and each ends within its
// documented time: the open's 2 s for the answers, at once for a broken protocol. The data
// flood runs until the test ends it: a slow reader holds the server off.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/pseudo_terminal.h"
#include "telnet_script_server.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Under AddressSanitizer a program's shadow memory alone is some 80 MB and freed memory is
// held back (256 MB by default), so there the child's hold-back is kept small and the bound
// allows for the shadow; the floods it guards against grew to gigabytes.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMostKiB = 256 * 1024;
std::vector<std::string> sanitizerSettings() {
    const char* given = std::getenv("ASAN_OPTIONS");
    return {"ASAN_OPTIONS=" + std::string(given != nullptr ? given : "") + ":quarantine_size_mb=16"};
}
#else
constexpr long kMostKiB = 64 * 1024;
std::vector<std::string> sanitizerSettings() { return {}; }
#endif

// The peak resident size of a running process, in KiB; 0 once it is gone.
long peakKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// What brisk said, without the flood's data: its own lines only.
std::string said(const PseudoTerminal& user) {
    std::string lines;
    std::istringstream heard(user.heard());
    for (std::string line; std::getline(heard, line);) {
        const size_t at = line.find("brisk:");
        if (at != std::string::npos) lines += line.substr(at) + "\n";
    }
    return lines;
}

struct Hostile {
    const char* mode;
    int status;           // brisk term's exit status
    const char* message;  // in what it says
    std::chrono::milliseconds limit;
};

void PrintTo(const Hostile& c, std::ostream* out) { *out << c.mode; }

class HostileServer : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileServer, EndsTheTerminalInTimeWithItsReasonAndBoundedMemory) {
    const Hostile& c = GetParam();
    const TelnetScriptServer server("hostile_telnet_server.py", c.mode);
    ASSERT_GT(server.port(), 0) << "the server did not start";
    const std::string route = "rfc2217://127.0.0.1:" + std::to_string(server.port());

    PseudoTerminal user;
    ChildOptions options = onTerminal(user.slave());
    options.environment = sanitizerSettings();
    const auto started = Clock::now();
    ChildProcess brisk({briskProgram(), "term", route}, options);
    if (c.status != 3) {
        // The servers that negotiate turn hostile at the first key typed.
        ASSERT_NE(user.read(5s, "terminal ready").find("terminal ready"), std::string::npos)
            << said(user);
        user.write("g");
    }
    long peak = 0;
    bool running = true;
    while (running && Clock::now() - started < c.limit + 2s) {
        peak = std::max(peak, peakKiB(brisk.pid()));
        user.read(100ms);
        running = brisk.pump(0);
    }
    const auto took = Clock::now() - started;
    if (c.status == 0) {
        // Data without end: the terminal runs, its memory bounded, until it is ended.
        EXPECT_TRUE(running) << said(user);
        brisk.signal(SIGTERM);
        // Its output still taken, as a terminal would, so that it can say goodbye.
        for (const auto ended = Clock::now(); running && Clock::now() - ended < 5s;) {
            user.read(50ms);
            running = brisk.pump(0);
        }
    }
    const ChildEnd end = brisk.wait(5s);
    user.read(200ms);  // what it said last, after the last look
    EXPECT_FALSE(end.timedOut) << said(user);
    if (c.status != 0) {
        EXPECT_TRUE(end.exited) << said(user);
        EXPECT_EQ(end.status, c.status) << said(user);
    }
    EXPECT_NE(said(user).find(c.message), std::string::npos) << said(user);
    if (c.status != 0) {
        EXPECT_LT(took, c.limit + 2s);
    }
    std::cout << c.mode << ": peak resident " << peak << " KiB\n";
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kMostKiB) << "peak resident KiB";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HostileServer,
    ::testing::Values(
        Hostile{"options-at-once", 3, "the server sent 10 000 option requests; giving up", 1s},
        Hostile{"garbage-at-once", 3, "the server did not answer the negotiation within 2 s",
                2s},
        Hostile{"options-after", 5, "the server sent 10 000 option requests; giving up", 1s},
        Hostile{"endless-sb", 5, "a subnegotiation of more than 65536 bytes", 1s},
        Hostile{"data", 0, "terminal ready", 3s}),
    [](const auto& info) {
        std::string name = info.param.mode;
        for (char& ch : name) {
            if (ch == '-') ch = '_';
        }
        return name;
    });

}  // namespace
}  // namespace brisk::test
