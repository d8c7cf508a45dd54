// brisk against a real boot loader: U-Boot (Debian's u-boot-qemu) in qemu-system-arm, its
// console on a pseudo-terminal. The test plays the user at brisk term, on a pseudo-terminal
// of its own: it types loadx / loady / loadb, sends a file from inside the session, and
// checks the file in U-Boot's memory with its crc32 command; and a brisk send started after
// the banner. qemu is started and ended by its process id; these tests run one at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/pattern.h"
#include "support/pseudo_terminal.h"
#include "support/scratch_dir.h"
#include "support/user_terminal.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kUboot = "/usr/lib/u-boot/qemu_arm/u-boot.bin";
constexpr const char* kAddress = "0x41000000";

uint32_t crc32(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// qemu with U-Boot, its serial console on a pseudo-terminal whose path qemu prints.
class Uboot {
public:
    Uboot() {
        ChildOptions quiet;
        qemu_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"qemu-system-arm", "-M", "virt", "-bios", kUboot, "-display",
                                     "none", "-monitor", "none", "-nic", "none", "-serial", "pty"},
            quiet);
        const auto until = Clock::now() + 10s;
        std::smatch found;
        while (Clock::now() < until && qemu_->pump(50)) {
            const std::string said = qemu_->out() + qemu_->err();
            if (std::regex_search(said, found, std::regex("(/dev/pts/[0-9]+)"))) {
                path_ = found[1];
                break;
            }
        }
    }
    ~Uboot() { qemu_->signal(SIGKILL); }
    const std::string& path() const { return path_; }

private:
    std::unique_ptr<ChildProcess> qemu_;
    std::string path_;
};

// The user at brisk term on U-Boot's console.
struct Console : UserTerminal {
    explicit Console(const std::string& device) : UserTerminal({"term", device, "-b", "115200"}) {}
    // Presses Enter until U-Boot's prompt shows (its autoboot gives up without a kernel).
    bool prompt() {
        const auto until = Clock::now() + 60s;
        while (Clock::now() < until) {
            user.write("\r");
            if (user.read(1s, "=> ").find("=> ") != std::string::npos) return true;
        }
        return false;
    }
    // Types a command and collects what comes until `until` shows.
    std::string type(const std::string& command, const std::string& until,
                     std::chrono::milliseconds limit = 20s) {
        user.write(command);
        std::string heard;
        const auto end = Clock::now() + limit;
        while (heard.find(until) == std::string::npos && Clock::now() < end) {
            heard += user.read(500ms, until);
        }
        return heard;
    }
    // Waits for the prompt and types the load command (loadx, loady, loadb) until U-Boot
    // says it is ready for the file.
    ::testing::AssertionResult readyToLoad(const std::string& load) {
        if (!prompt()) return ::testing::AssertionFailure() << "no prompt\n" << user.heard();
        const std::string banner = type(load + " " + kAddress + "\r", "## Ready for binary");
        if (banner.find("## Ready for binary") == std::string::npos) {
            return ::testing::AssertionFailure() << "no banner\n" << user.heard();
        }
        return ::testing::AssertionSuccess();
    }
    // U-Boot's crc32 of `size` bytes at the load address.
    std::string memoryCrc(size_t size) {
        char command[64];
        std::snprintf(command, sizeof command, "crc32 %s %zx\r", kAddress, size);
        std::string heard = type(command, "==> ");
        heard += type("", "\n=> ", 5s);
        std::smatch found;
        if (!std::regex_search(heard, found, std::regex("==> ([0-9a-f]{8})"))) return heard;
        return found[1];
    }
};

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// A file to load and U-Boot running, its console not yet opened.
struct Board {
    ScratchDir dir;
    const std::string data = pattern(100000);
    const std::string file = dir.write("image.bin", data);
    Uboot uboot;
    std::string crc() const { return hex(crc32(data)); }
};

void printRate(const char* what, size_t size, Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%s: %zu bytes in %.2f s, %.0f B/s\n", what, size, seconds, size / seconds);
}

struct LoadCase {
    std::string name;
    std::string load;  // loadx, loady or loadb (Kermit)
    char key;          // the protocol's key in the session
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class LoadFromTheSession : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadFromTheSession, TheFileLandsInMemoryWithItsCrc) {
    const LoadCase& c = GetParam();
    Board board;
    ASSERT_FALSE(board.uboot.path().empty()) << "qemu gave no console";
    Console console(board.uboot.path());
    ASSERT_TRUE(console.readyToLoad(c.load));
    const auto start = Clock::now();
    console.user.write(std::string("\x1DS") + c.key);
    console.user.write(board.file + "\r");
    const std::string after = console.type("", "## Total Size", 120s);
    printRate(c.name.c_str(), board.data.size(), start);
    EXPECT_NE(console.user.heard().find("result 1: file sent"), std::string::npos)
        << console.user.heard();
    EXPECT_NE(after.find("## Total Size"), std::string::npos)
        << "what U-Boot printed after the transfer is shown\n" << console.user.heard();
    EXPECT_EQ(console.memoryCrc(board.data.size()), board.crc()) << console.user.heard();
    console.user.write("\x1Dq");
    EXPECT_EQ(console.brisk->wait(5s).status, 0);
}

INSTANTIATE_TEST_SUITE_P(UBoot, LoadFromTheSession,
                         ::testing::Values(LoadCase{"LoadxXmodem", "loadx", 'x'},
                                           LoadCase{"LoadxXmodem1k", "loadx", 'k'},
                                           LoadCase{"LoadyYmodem", "loady", 'y'},
                                           LoadCase{"LoadbKermit", "loadb", 'K'}),
                         [](const auto& info) { return info.param.name; });

struct SendCase {
    std::string name;
    std::string load;
    std::string protocol;  // brisk send's --protocol
};

void PrintTo(const SendCase& c, std::ostream* out) { *out << c.name; }

class BriskSend : public ::testing::TestWithParam<SendCase> {};

// The session leaves after the load command's banner and brisk send takes over the console.
TEST_P(BriskSend, StartedAfterTheBanner) {
    const SendCase& c = GetParam();
    Board board;
    ASSERT_FALSE(board.uboot.path().empty()) << "qemu gave no console";
    {
        Console console(board.uboot.path());
        ASSERT_TRUE(console.readyToLoad(c.load));
        console.user.write("\x1Dq");
        ASSERT_EQ(console.brisk->wait(5s).status, 0);
    }
    const auto start = Clock::now();
    const ChildRun send = runChild({briskProgram(), "send", board.uboot.path(), board.file, "-b",
                                    "115200", "--protocol", c.protocol},
                                   {}, 120s);
    printRate("brisk send", board.data.size(), start);
    EXPECT_EQ(send.end.status, 0) << send.out << send.err;
    Console console(board.uboot.path());
    ASSERT_TRUE(console.prompt()) << console.user.heard();
    EXPECT_EQ(console.memoryCrc(board.data.size()), board.crc()) << console.user.heard();
    console.user.write("\x1Dq");
}

INSTANTIATE_TEST_SUITE_P(UBoot, BriskSend,
                         ::testing::Values(SendCase{"LoadyYmodem", "loady", "ymodem"},
                                           SendCase{"LoadbKermit", "loadb", "kermit"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace brisk::test
