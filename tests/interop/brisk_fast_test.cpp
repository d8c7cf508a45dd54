// brisk's fast transfers against real peers over socat pseudo-terminals, in real time:
// XMODEM-1K with lrzsz sx -k / rx and python3-xmodem's XMODEM1k, YMODEM batches with lrzsz
// sb / rb (names and exact sizes), and one paced run of the exported calls.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/file_times.h"
#include "support/pattern.h"
#include "support/peer_transfer.h"
#include "support/scratch_dir.h"
#include "support/socat_peer.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

// The library's blocks: 1024 bytes while more than 896 remain, then 128; SUB and zeros.
std::string inLibraryBlocks(const std::string& data) {
    size_t end = 0;
    while (end < data.size()) end += data.size() - end > 896 ? 1024 : 128;
    std::string out = data;
    if (end > data.size()) out += '\x1A' + std::string(end - data.size() - 1, '\0');
    return out;
}

ChildRun brisk(const std::vector<std::string>& args) { return runBrisk(args, 60s); }

const std::string kPython =
    "/usr/bin/python3 '" +
    (std::filesystem::path(__FILE__).parent_path() / "xmodem_python_peer.py").string() + "'";

// lrzsz and python3-xmodem fill the last block with SUB.
void expectSenderFill(const std::string& got, const std::string& data) {
    ASSERT_GE(got.size(), data.size());
    EXPECT_EQ(got.substr(0, data.size()), data);
    EXPECT_EQ(got.size() % 128, 0u);
    EXPECT_EQ(got.substr(data.size()), std::string(got.size() - data.size(), '\x1A'));
}

class OneK : public ::testing::TestWithParam<size_t> {};

TEST_P(OneK, SendToRx) {
    ScratchDir dir;
    const std::string data = pattern(GetParam(), 7);
    SocatPeer rx(dir.file("line"), "rx -c out.bin", dir.file(""));
    ASSERT_TRUE(rx.started());
    expectDone(brisk({"send", "--protocol", "xmodem-1k", rx.line(), dir.write("in.bin", data)}), rx);
    EXPECT_EQ(dir.read("out.bin"), inLibraryBlocks(data));
}

TEST_P(OneK, ReceiveFromSx) {
    ScratchDir dir;
    const std::string data = pattern(GetParam(), 7);
    dir.write("in.bin", data);
    SocatPeer sx(dir.file("line"), "sx -k in.bin", dir.file(""));
    ASSERT_TRUE(sx.started());
    expectDone(brisk({"receive", "--protocol", "xmodem-1k", sx.line(), dir.file("out.bin")}), sx);
    expectSenderFill(dir.read("out.bin"), data);
}

TEST_P(OneK, SendToPython) {
    ScratchDir dir;
    const std::string data = pattern(GetParam(), 7);
    SocatPeer python(dir.file("line"), "sleep 0.3 && " + kPython + " recv peer.bin crc", dir.file(""));
    ASSERT_TRUE(python.started());
    expectDone(brisk({"send", "--protocol", "xmodem-1k", python.line(), dir.write("in.bin", data)}), python);
    EXPECT_EQ(dir.read("peer.bin"), inLibraryBlocks(data));
}

TEST_P(OneK, ReceiveFromPython) {
    ScratchDir dir;
    const std::string data = pattern(GetParam(), 7);
    dir.write("peer.bin", data);
    SocatPeer python(dir.file("line"), "sleep 0.3 && " + kPython + " send peer.bin crc 1k", dir.file(""));
    ASSERT_TRUE(python.started());
    expectDone(brisk({"receive", "--protocol", "xmodem-1k", python.line(), dir.file("out.bin")}), python);
    expectSenderFill(dir.read("out.bin"), data);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OneK, ::testing::Values(1025, 100000),
                         [](const auto& info) { return std::to_string(info.param); });

const std::vector<std::pair<std::string, std::string>> kBatch = {
    {"one.bin", pattern(1, 7)}, {"tail.bin", pattern(1025, 14)}, {"big.bin", pattern(100000, 21)}};

// Block 0's modification time, as both sides read it: each file of the batch stamped a
// second apart, in the past.
constexpr time_t kStamp = 1600000000;

TEST(Ymodem, SendToRb) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("peer"));
    std::vector<std::string> args = {"send", "--protocol", "ymodem"};
    SocatPeer rb(dir.file("line"), "rb", dir.file("peer"));
    ASSERT_TRUE(rb.started());
    args.push_back(rb.line());
    time_t when = kStamp;
    for (const auto& [name, data] : kBatch) {
        args.push_back(dir.write(name, data));
        setModified(args.back(), when++);
    }
    expectDone(brisk(args), rb);
    when = kStamp;
    for (const auto& [name, data] : kBatch) {
        EXPECT_EQ(dir.read("peer/" + name), data) << name;
        EXPECT_EQ(modifiedTime(dir.file("peer/" + name)), when++) << name;
    }
}

TEST(Ymodem, ReceiveFromSb) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("in"));
    std::string command = "sb";
    time_t when = kStamp;
    for (const auto& [name, data] : kBatch) {
        setModified(dir.write(name, data), when++);
        chmod(dir.file(name).c_str(), 0751);
        command += " " + name;
    }
    SocatPeer sb(dir.file("line"), command, dir.file(""));
    ASSERT_TRUE(sb.started());
    expectDone(brisk({"receive", "--protocol", "ymodem", "--preserve-mode", sb.line(), dir.file("in")}), sb);
    when = kStamp;
    for (const auto& [name, data] : kBatch) {
        EXPECT_EQ(dir.read("in/" + name), data) << name;
        EXPECT_EQ(modifiedTime(dir.file("in/" + name)), when++) << name;
        EXPECT_EQ(std::filesystem::status(dir.file("in/" + name)).permissions(), std::filesystem::perms(0751)) << name;
    }
}

// --paced runs the exported call: the classic timing, one answer poll per 50 ms.
TEST(Paced, SendToRxIsTheExportedCall) {
    ScratchDir dir;
    const std::string data = pattern(1000, 7);
    SocatPeer rx(dir.file("line"), "rx -c out.bin", dir.file(""));
    ASSERT_TRUE(rx.started());
    const auto started = std::chrono::steady_clock::now();
    expectDone(brisk({"send", "--paced", rx.line(), dir.write("in.bin", data)}), rx);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 8 * 50ms);  // 8 blocks and EOT
    EXPECT_EQ(dir.read("out.bin"), data + '\x1A' + std::string(23, '\0'));
}

}  // namespace
}  // namespace brisk::test
