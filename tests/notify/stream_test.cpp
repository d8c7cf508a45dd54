// A long stream at 115200 bit/s reaches the client whole, told by DDE or by window message.
#include <brisklane/sim.hpp>

#include <memory>
#include <random>

#include "support/dde_server.h"
#include "support/library_fixture.h"
#include "support/message_client.h"

namespace brisk::test {
namespace {

constexpr size_t kStreamSize = 64 * 1024;

class StreamTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        sim::setLineRecording(false);
        peer_ = attachRecorder(2);
        // No zero bytes: a port opened by the library discards received NULs.
        std::mt19937 random(2024);
        std::uniform_int_distribution<int> byte(1, 255);
        for (size_t i = 0; i < kStreamSize; ++i)
            stream_.push_back(static_cast<uint8_t>(byte(random)));
    }
    void openAndStream() {
        ASSERT_EQ(SERIALOPENPORT(2, 0, 0, 115200, 8, 1, "N", ""), 1);
        peer_->send(stream_);
    }
    // 64 KB at 11520 bytes a second take about 5.7 s.
    static void runUntil(const std::vector<uint8_t>& received) {
        for (int i = 0; i < 100 && received.size() < kStreamSize; ++i) runMessageLoop(100);
    }

    std::shared_ptr<sim::RecorderPeer> peer_;
    std::vector<uint8_t> stream_;
};

TEST_F(StreamTest, ThroughDde) {
    DdeServer server("Stream", "Data");
    server.receiveCount = 1024;
    ASSERT_EQ(SERIALSTARTUP(0, "Stream", "Data", "read"), 1);
    openAndStream();
    runUntil(server.received);
    EXPECT_EQ(server.received.size(), kStreamSize);
    EXPECT_TRUE(server.received == stream_);
    runMessageLoop(200);
    EXPECT_TRUE(outstandingBlocks().empty());
}

TEST_F(StreamTest, ThroughTheArrivalMessage) {
    MessageClient client;
    client.receiveCount = 1024;
    ASSERT_EQ(SERIALSTARTUPHWND(0, client.window(), MessageClient::kArrival), 1);
    openAndStream();
    runUntil(client.received);
    EXPECT_EQ(client.received.size(), kStreamSize);
    EXPECT_TRUE(client.received == stream_);
}

}  // namespace
}  // namespace brisk::test
