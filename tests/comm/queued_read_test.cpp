// A read of the receive queue alone: it takes what the port has been given and leaves what
// the device still holds, without asking the device.
#include <memory>
#include <vector>

#include "comm_test_support.h"
#include "platform/comm/open_port.h"

namespace brisk::test {
namespace {

// A device holding input the port has not been given: it hands it over when asked, by a
// service or a read that finds the queue empty, and counts the times it was asked.
class HeldInput final : public platform::Device {
public:
    HeldInput(platform::OpenPort& port, std::vector<uint8_t> held, int& asked)
        : port_(port), held_(std::move(held)), asked_(asked) {}

    int16_t apply(const DCB&) override { return 0; }
    void service() override { handOver(); }
    void inputWanted() override { handOver(); }
    void setDtr(bool) override {}
    void setRts(bool) override {}
    void setBreak(bool) override {}
    void throttleInput(bool) override {}
    void flushTransmit() override {}
    void flushReceive() override {}
    size_t unsent() const override { return 0; }
    BYTE holds() const override { return 0; }

private:
    void handOver() {
        ++asked_;
        port_.receivedRun(held_.data(), held_.size());
        held_.clear();
    }

    platform::OpenPort& port_;
    std::vector<uint8_t> held_;
    int& asked_;
};

class QueuedReadTest : public CommTest {};

TEST_F(QueuedReadTest, TakesWhatTheQueueHoldsAndLeavesTheDevicesBytesForTheNextRead) {
    platform::OpenPort port(0, 64, 64);
    int asked = 0;
    ASSERT_EQ(port.start(std::make_unique<HeldInput>(port, bytesOf("CD"), asked)), 0);
    const std::vector<uint8_t> queued = bytesOf("AB");
    port.receivedRun(queued.data(), queued.size());

    uint8_t out[8] = {};
    ASSERT_EQ(port.readQueued(out, sizeof out), 2u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 2), queued);
    EXPECT_EQ(port.readQueued(out, sizeof out), 0u);  // empty: still nothing asked
    EXPECT_EQ(asked, 0);

    ASSERT_EQ(port.read(out, sizeof out), 2u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 2), bytesOf("CD"));
    EXPECT_EQ(asked, 1);
}

TEST_F(QueuedReadTest, GivesReadCommsResultsOnTheSimulatedLine) {
    auto recorder = attachRecorder(1);
    const int16_t h = open(1);
    recorder->send(bytesOf("xyz"));
    advanceVirtualTime(10);
    uint8_t out[8] = {};
    EXPECT_EQ(ReadCommQueued(h, out, 2), 2);
    EXPECT_EQ(ReadCommQueued(h, out + 2, sizeof out - 2), 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), bytesOf("xyz"));
    EXPECT_EQ(ReadCommQueued(h, out, sizeof out), 0);
    EXPECT_EQ(ReadCommQueued(h, nullptr, 4), 0);
    EXPECT_EQ(ReadCommQueued(h, out, 0), 0);
    EXPECT_EQ(ReadCommQueued(2, out, 4), 0);  // not open
}

}  // namespace
}  // namespace brisk::test
