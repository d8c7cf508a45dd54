// Ports wired to peers, and ports wired to nothing.
#include "comm_test_support.h"

namespace brisk::test {
namespace {

class PeerLineTest : public CommTest {};

TEST_F(PeerLineTest, TheEchoSendsEachByteBackAsItArrives) {
    sim::attachPeer(3, std::make_shared<sim::EchoPeer>());
    const int16_t h = open(3, 64, 64, {"19200,n,8,1"});
    const uint64_t t0 = platformMicros();
    writeAll(h, bytesOf("echo"));
    EXPECT_EQ(readFor(h, 4), bytesOf("echo"));
    // The last byte goes at 3 frames, arrives at 4, comes back at 5: 5 * 10 / 19200 s.
    EXPECT_EQ(platformMicros() - t0, 2605u);
}

TEST_F(PeerLineTest, APeerSendsAtTheTimesItChoosesAndSeesEveryByteWithItsTime) {
    auto peer = attachRecorder(1);
    const int16_t h = open(1);
    const uint64_t t0 = platformMicros();
    peer->send(bytesOf("late"), t0 + 50'000);
    peer->send(bytesOf("!"));
    EXPECT_EQ(peer->link()->pendingToPort(), 5u);
    advanceVirtualTime(49);
    EXPECT_EQ(status(h).cbInQue, 0);
    advanceVirtualTime(7);
    EXPECT_EQ(readNow(h), bytesOf("late!"));
    EXPECT_EQ(peer->link()->pendingToPort(), 0u);
    const std::vector<sim::LineByte> record = sim::lineRecord(1);
    ASSERT_EQ(record.size(), 5u);
    EXPECT_EQ(record[0].micros, t0 + 50'000 + 1042);
    EXPECT_EQ(record[0].direction, sim::Direction::Received);

    writeAll(h, bytesOf("hi"));
    advanceVirtualTime(5);
    ASSERT_EQ(peer->arrivals().size(), 2u);
    EXPECT_EQ(peer->arrivals()[1].byte, 'i');
    EXPECT_EQ(peer->arrivals()[1].micros, sim::lineRecord(1)[6].micros + 1042);
    peer->send(std::vector<uint8_t>(50, 'z'));
    peer->link()->discardPending();
    advanceVirtualTime(5);
    EXPECT_EQ(readNow(h).size(), 1u);  // only the byte already on the wire
}

TEST_F(PeerLineTest, UnwiringDetachesThePeerAndLeavesALineToNowhere) {
    auto peer = attachRecorder(1);
    const int16_t h = open(1);
    ASSERT_NE(peer->link(), nullptr);
    sim::unwire(1);
    EXPECT_EQ(peer->link(), nullptr);
    writeAll(h, bytesOf("gone"));
    advanceVirtualTime(10);
    EXPECT_TRUE(peer->arrivals().empty());
    EXPECT_EQ(status(h).cbOutQue, 0);
    EXPECT_EQ(sim::sentBytes(1), bytesOf("gone"));
}

TEST_F(PeerLineTest, RewiringACableEndLeavesTheOtherEndUnwired) {
    sim::connectPorts(1, 2);
    sim::attachPeer(2, std::make_shared<sim::EchoPeer>());
    const int16_t a = open(1);
    const int16_t b = open(2);
    writeAll(a, bytesOf("to nowhere"));
    writeAll(b, bytesOf("echoed"));
    advanceVirtualTime(30);
    EXPECT_EQ(readNow(b), bytesOf("echoed"));
    EXPECT_TRUE(readNow(a).empty());
}

// A peer that keeps asking to be woken at the time it was just woken cannot stop the clock.
class Insistent final : public sim::Peer {
public:
    void attached(sim::PeerLink&) override {}
    void byteReceived(uint8_t, uint64_t) override {}
    std::optional<uint64_t> nextWake() const override { return wake_; }
    void tick(uint64_t micros) override {
        ++ticks;
        wake_ = micros;
    }
    int ticks = 0;

private:
    uint64_t wake_ = 0;
};

TEST_F(PeerLineTest, APeerThatAsksForTheSameTimeAgainIsWokenAMicrosecondLater) {
    auto peer = std::make_shared<Insistent>();
    sim::attachPeer(1, peer);
    advanceVirtualTime(1);
    EXPECT_GE(peer->ticks, 1000);
    EXPECT_LE(peer->ticks, 1001);
}

}  // namespace
}  // namespace brisk::test
