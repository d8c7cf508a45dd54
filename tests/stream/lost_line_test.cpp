// A line lost under a send or a delivery: the call ends at once with what it had moved, and
// the loss is counted as no line error of the error dialog (least of all a full queue).
#include <brisklane/comm.h>

#include <brisklane/sim.hpp>
#include <cstring>
#include <memory>
#include <string>

#include "library/ports/line_errors.h"
#include "support/dde_server.h"
#include "support/library_fixture.h"

namespace brisk::test {
namespace {

class LostLineTest : public LibraryTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        peer_ = attachRecorder(1);
    }
    static bool countersAre(const ErrorCounters& expected) {
        return std::memcmp(&lineErrors().errorCounters, &expected, sizeof expected) == 0;
    }
    static bool noErrorCounted() { return countersAre(ErrorCounters{}); }
    static std::vector<uint8_t> data(size_t n) {
        std::vector<uint8_t> bytes(n);
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>('A' + i % 26);
        return bytes;
    }
    std::shared_ptr<sim::RecorderPeer> peer_;
};

TEST_P(LostLineTest, ASendEndsAtOnceWithTheCountQueuedSoFar) {
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    if (GetParam()) SERIALERRORON();
    const int16_t com1 = SERIALOPENPORT(1, 0, 64, 9600, 8, 1, "N", "");
    ASSERT_EQ(com1, 0);
    const std::vector<uint8_t> bytes = data(1000);  // about a second at 9600 bit/s
    const uint64_t pullAt = platformMicros() + 300'000;
    sim::pullCable(1, pullAt);

    const int16_t sent = SERIALSEND(com1, bytes.data(), 1000);

    EXPECT_LT(platformMicros() - pullAt, 50'000u) << "the send outlived the line";
    // Whole pieces of 64 were queued; the last of them went down with the line.
    const std::vector<uint8_t> crossed = peer_->bytes();
    EXPECT_EQ(sent % 64, 0);
    EXPECT_GE(sent, static_cast<int16_t>(crossed.size()));
    EXPECT_LE(sent, static_cast<int16_t>(crossed.size() + 64));
    EXPECT_GT(crossed.size(), 200u);
    EXPECT_TRUE(std::equal(crossed.begin(), crossed.end(), bytes.begin()));
    EXPECT_EQ(lib().busy, 0);
    // Each piece overflowed the queue of 64 once; the writes on the lost line, which queue
    // nothing, add no full queue.
    ErrorCounters expected{};
    if (GetParam()) expected.transmitQueueFull = static_cast<int16_t>(sent / 64);
    EXPECT_TRUE(countersAre(expected)) << lineErrors().errorCounters.transmitQueueFull;

    const uint64_t again = platformMicros();
    EXPECT_EQ(SERIALSEND(com1, bytes.data(), 10), 0);
    EXPECT_LT(platformMicros() - again, 50'000u);
    EXPECT_TRUE(countersAre(expected));
}

TEST_P(LostLineTest, ADeliveryReadsWhatHadArrivedAtOnceAndEnds) {
    DdeServer server("Lost", "Line");
    server.receiveCount = 16;  // slower than the line: the queue grows during the delivery
    ASSERT_EQ(SERIALSTARTUP(0, "Lost", "Line", "read"), 1);
    if (GetParam()) SERIALERRORON();
    ASSERT_EQ(SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", ""), 0);
    peer_->send(data(2000));
    const uint64_t pullAt = platformMicros() + 1'000'000;
    sim::pullCable(1, pullAt);

    // The client's loop is held while its EXECUTE reads: it ends with the delivery.
    runMessageLoop(1030);
    EXPECT_LT(platformMicros() - pullAt, 50'000u) << "the delivery outlived the line";

    const std::vector<uint8_t> arrived = sim::receivedBytes(1);
    EXPECT_GT(arrived.size(), 900u);
    EXPECT_LT(arrived.size(), 1000u);
    EXPECT_EQ(server.received, arrived);
    ASSERT_FALSE(server.executes.empty());
    EXPECT_EQ(server.executes.back().results.back(), 0);
    EXPECT_EQ(lib().busy, 0);
    EXPECT_EQ(lib().currentPort, -1);
    const size_t executes = server.executes.size();
    runMessageLoop(2000);
    EXPECT_EQ(server.executes.size(), executes) << "a lost line was told again";
    EXPECT_TRUE(noErrorCounted());
}

INSTANTIATE_TEST_SUITE_P(ErrorCounting, LostLineTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "counted" : "cleared"; });

}  // namespace
}  // namespace brisk::test
