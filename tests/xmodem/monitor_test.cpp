// In monitor mode every byte a transfer writes, and every byte it reads with a time limit,
// is a line of the monitor list of its own; the block a receiver reads is not.
#include <gtest/gtest.h>

#include "xmodem_fixture.h"

namespace brisk::test {
namespace {

using MonitorTest = XmodemTest;

const char* const kFirstLine =
    "This window can be turned off by altering the 'SerialOpenPort' function";
const char* const kZero = "<Zero length string>";

std::vector<std::string> afterFirstLine(std::vector<std::string> lines) {
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
        EXPECT_EQ(lines.front(), kFirstLine);
        lines.erase(lines.begin());
    }
    return lines;
}

TEST_F(MonitorTest, SenderLogsEveryByteItWritesAndEveryAnswer) {
    // The block of "X" in CRC mode: X, SUB, 126 zeros, CRC 0x3A59.
    auto peer = std::make_shared<sim::XmodemReceiverPeer>();
    writeFile(path("x.bin"), {'X'});
    const int16_t handle = startWith(peer, true);
    ASSERT_EQ(transmit(handle, path("x.bin")), 1);

    std::vector<std::string> expected = {"C", "<soh>", "<soh>", "\xFE", "X", "\x1A"};
    expected.insert(expected.end(), 126, kZero);
    expected.insert(expected.end(), {":", "Y", "<ack>", "<eot>", "<ack>"});
    EXPECT_EQ(afterFirstLine(monitorLines()), expected);
}

TEST_F(MonitorTest, ReceiverLogsWhatItSaysAndTheHeadersItWaitsFor) {
    auto peer = std::make_shared<sim::XmodemSenderPeer>(std::vector<uint8_t>{'X'});
    const int16_t handle = startWith(peer, true);
    ASSERT_EQ(receive(handle, path("x.bin")), 1);
    const std::vector<std::string> expected = {"C", "<soh>", "<ack>", "<eot>", "<ack>"};
    EXPECT_EQ(afterFirstLine(monitorLines()), expected);
}

TEST_F(MonitorTest, SilentModeLogsNothing) {
    auto peer = std::make_shared<sim::XmodemReceiverPeer>();
    writeFile(path("x.bin"), {'X'});
    const int16_t handle = startWith(peer, false);
    ASSERT_EQ(transmit(handle, path("x.bin")), 1);
    EXPECT_TRUE(monitorLines().empty());
    EXPECT_TRUE(boxes().empty());
}

}  // namespace
}  // namespace brisk::test
