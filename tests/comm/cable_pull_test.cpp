// The "cable pulled" fault and the driver's lost state it leads to: CE_IOE pending for good,
// reads that give what had arrived and then nothing, writes that move nothing.
#include "comm_test_support.h"

namespace brisk::test {
namespace {

class CablePullTest : public CommTest {
protected:
    static std::vector<uint8_t> letters(size_t n) {
        std::vector<uint8_t> bytes(n);
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>('a' + i);
        return bytes;
    }
};

TEST_F(CablePullTest, ThePullAtItsTimeCutsTheStreamAndLosesBothEnds) {
    sim::connectPorts(1, 2);
    const int16_t a = open(1);
    const int16_t b = open(2);
    const uint64_t start = platformMicros();
    // 9600 8N1: a byte every 1041.7 us, so ten have arrived 10.5 ms after the first starts.
    const uint64_t pullAt = start + 10500;
    sim::pullCable(1, pullAt);
    writeAll(a, letters(20));
    advanceVirtualTime(5);
    EXPECT_EQ(GetCommError(a, nullptr), 0) << "before its time the pull does nothing";
    advanceVirtualTime(100);

    const std::vector<uint8_t> arrived = sim::receivedBytes(2);
    const std::vector<uint8_t> sent = letters(20);
    EXPECT_EQ(arrived, std::vector<uint8_t>(sent.begin(), sent.begin() + 10));
    for (const sim::LineByte& byte : sim::lineRecord(2)) EXPECT_LE(byte.micros, pullAt);
    for (int16_t h : {a, b}) {
        COMSTAT s{};
        EXPECT_EQ(GetCommError(h, &s), CE_IOE) << "handle " << h;
        EXPECT_EQ(s.cbOutQue, 0) << "handle " << h;
    }
    EXPECT_EQ(status(b).cbInQue, 10);
}

TEST_F(CablePullTest, ALostPortKeepsItsErrorGivesWhatHadArrivedAndMovesNothingMore) {
    sim::connectPorts(1, 2);
    const int16_t a = open(1);
    const int16_t b = open(2);
    writeAll(a, bytesOf("kept"));
    advanceVirtualTime(10);
    sim::pullCable(2);

    // Collecting does not clear the loss; other bits collect as usual beside it.
    EXPECT_EQ(GetCommError(b, nullptr), CE_IOE);
    EXPECT_EQ(GetCommError(b, nullptr), CE_IOE);
    sim::injectReadError(2, CE_FRAME);
    uint8_t in[16];
    EXPECT_EQ(ReadComm(b, in, 2), -2);
    EXPECT_EQ(GetCommError(b, nullptr), CE_IOE | CE_FRAME);
    EXPECT_EQ(ReadComm(b, in + 2, 16), -2);
    EXPECT_EQ(std::string(in, in + 4), "kept");
    EXPECT_EQ(ReadComm(b, in, 16), 0);

    // A write moves nothing and reports no full queue; nothing reaches the far end.
    const uint8_t out[] = {'x', 'y', 'z'};
    for (int16_t h : {a, b}) {
        EXPECT_EQ(WriteComm(h, out, 3), 0);
        EXPECT_EQ(GetCommError(h, nullptr), CE_IOE);
    }
    advanceVirtualTime(50);
    EXPECT_EQ(sim::receivedBytes(1), std::vector<uint8_t>{});
    EXPECT_EQ(sim::receivedBytes(2), bytesOf("kept"));

    DCB dcb{};
    EXPECT_EQ(GetCommState(b, &dcb), 0);
    EXPECT_EQ(SetCommState(&dcb), IE_HARDWARE);
    EXPECT_EQ(EscapeCommFunction(b, CLRDTR), IE_HARDWARE);
    EXPECT_EQ(FlushComm(b, 1), 0);
    EXPECT_EQ(CloseComm(b), 0);
    EXPECT_EQ(GetCommError(b, nullptr), 0) << "a closed port has nothing pending";
}

TEST_F(CablePullTest, QueuedBytesAreDroppedSoADrainWaitEndsAtOnce) {
    const int16_t h = open(1);
    sim::stallTransmit(1, true);
    writeAll(h, letters(20));
    EXPECT_EQ(status(h).cbOutQue, 20);
    sim::pullCable(1);
    EXPECT_EQ(status(h).cbOutQue, 0);
    sim::stallTransmit(1, false);
    advanceVirtualTime(50);
    EXPECT_EQ(sim::sentBytes(1), std::vector<uint8_t>{});
}

TEST_F(CablePullTest, APeerIsLetGoAndAPortOpenedAfterwardsIsFresh) {
    auto peer = attachRecorder(1);
    const int16_t h = open(1);
    sim::pullCable(1, platformMicros() + 2000);
    EXPECT_NE(peer->link(), nullptr);
    advanceVirtualTime(3);
    EXPECT_EQ(peer->link(), nullptr);
    EXPECT_EQ(GetCommError(h, nullptr), CE_IOE);

    ASSERT_EQ(CloseComm(h), 0);
    const int16_t again = open(1);
    EXPECT_EQ(GetCommError(again, nullptr), 0);
    const uint8_t out[] = {'o', 'k'};
    EXPECT_EQ(WriteComm(again, out, 2), 2);
    advanceVirtualTime(10);
    EXPECT_EQ(sim::sentBytes(1), bytesOf("ok")) << "a line to nowhere takes what is sent";
    EXPECT_EQ(peer->bytes(), std::vector<uint8_t>{});
}

TEST_F(CablePullTest, APullIsForgottenWhenTheSystemStartsAgain) {
    sim::connectPorts(1, 2);
    sim::pullCable(2, platformMicros() + 5000);
    platformStart(platformConfig());
    sim::connectPorts(1, 2);
    const int16_t a = open(1);
    advanceVirtualTime(20);
    EXPECT_EQ(GetCommError(a, nullptr), 0);
}

}  // namespace
}  // namespace brisk::test
