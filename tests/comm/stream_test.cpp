// Megabyte streams over the null-modem cable, both ways at once.
#include <random>

#include "comm_test_support.h"

namespace brisk::test {
namespace {

constexpr size_t kStream = 1 << 20;
constexpr UINT kQueue = 8192;

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(gen());
    return out;
}

struct End {
    int16_t handle;
    const std::vector<uint8_t>* outgoing;
    size_t written = 0;
    std::vector<uint8_t> received = {};
    UINT errors = 0;
    size_t negativeReads = 0;
    uint64_t firstWrite = 0;   // when the first byte was queued
    uint64_t lastArrival = 0;  // when the last byte was read
};

class StreamTest : public CommTest {
protected:
    void SetUp() override {
        CommTest::SetUp();
        sim::setLineRecording(false);
        sim::connectPorts(1, 2);
    }

    // Reads what has arrived; a negative count has its line errors collected.
    static void take(End& e) {
        uint8_t buffer[kQueue];
        const int16_t n = ReadComm(e.handle, buffer, sizeof buffer);
        if (n == 0) return;
        e.lastArrival = platformMicros();
        if (n < 0) {
            ++e.negativeReads;
            e.errors |= static_cast<UINT>(GetCommError(e.handle, nullptr));
        }
        e.received.insert(e.received.end(), buffer, buffer + (n < 0 ? -n : n));
    }

    // How much of the rest fits the transmit queue, so that no write finds it full.
    static size_t room(End& e) {
        const size_t left = e.outgoing->size() - e.written;
        if (left == 0) return 0;
        COMSTAT s{};
        e.errors |= static_cast<UINT>(GetCommError(e.handle, &s));
        return std::min<size_t>(left, kQueue - s.cbOutQue);
    }
    static void give(End& e, size_t count) {
        if (count == 0) return;
        if (e.written == 0) e.firstWrite = platformMicros();
        const int16_t n =
            WriteComm(e.handle, e.outgoing->data() + e.written, static_cast<int16_t>(count));
        e.written += static_cast<size_t>(n < 0 ? -n : n);
    }

    // Keeps both transmit queues full and both receive queues read until every byte has
    // arrived.
    void exchange(End& a, End& b) {
        while (a.received.size() < b.outgoing->size() || b.received.size() < a.outgoing->size()) {
            take(a);
            take(b);
            // Both queries before both writes, so that the two ways start together.
            const size_t roomA = room(a);
            const size_t roomB = room(b);
            give(a, roomA);
            give(b, roomB);
            // While a sender still has bytes to queue, move in steps of 20 ms; at the end, in
            // idle steps, which stop on every byte time, with no status query between (each
            // costs a little time), so that the last byte is read when it arrives.
            if (a.written < a.outgoing->size() || b.written < b.outgoing->size()) {
                advanceVirtualTime(20);
            } else {
                SystemIdle();
            }
        }
    }
};

// 1 MB at 115200 8N1: 10 bits a byte, 1048576 * 10 / 115200 s.
constexpr uint64_t kStreamMicros = (uint64_t{kStream} * 10 * 1'000'000'000 / 115200 + 999) / 1000;

TEST_F(StreamTest, AMegabyteEachWayAt115200ArrivesIntactInTheTimeTheFramingPredicts) {
    const std::vector<uint8_t> one = randomBytes(kStream, 1);
    const std::vector<uint8_t> two = randomBytes(kStream, 2);
    End a{open(1, kQueue, kQueue, {"115200,n,8,1"}), &one};
    End b{open(2, kQueue, kQueue, {"115200,n,8,1"}), &two};

    exchange(a, b);
    EXPECT_TRUE(a.received == two);
    EXPECT_TRUE(b.received == one);
    EXPECT_EQ(a.errors | b.errors, 0u);
    EXPECT_EQ(b.lastArrival - a.firstWrite, kStreamMicros);
    EXPECT_EQ(a.lastArrival - b.firstWrite, kStreamMicros);
}

TEST_F(StreamTest, CorruptionOnTheLineShowsInTheBytesAndInTheErrorBits) {
    const std::vector<uint8_t> one = randomBytes(kStream, 3);
    const std::vector<uint8_t> two = randomBytes(kStream, 4);
    End a{open(1, kQueue, kQueue, {"115200,n,8,1"}), &one};
    End b{open(2, kQueue, kQueue, {"115200,n,8,1"}), &two};
    // Every 100000th byte towards COM2 arrives with bit 0x40 flipped and a framing error.
    sim::LineFault noise;
    noise.first = 1000;
    noise.every = 100000;
    noise.count = 0;
    noise.xorMask = 0x40;
    noise.errors = CE_FRAME;
    sim::injectLineFault(2, sim::Way::Incoming, noise);

    exchange(a, b);
    EXPECT_TRUE(a.received == two);
    EXPECT_EQ(a.errors, 0u);
    ASSERT_EQ(b.received.size(), one.size());
    std::vector<size_t> wrong;
    for (size_t i = 0; i < one.size(); ++i) {
        if (b.received[i] != one[i]) {
            wrong.push_back(i);
            EXPECT_EQ(b.received[i] ^ one[i], 0x40) << i;
        }
    }
    std::vector<size_t> expected;
    for (size_t i = 1000; i < kStream; i += 100000) expected.push_back(i);
    EXPECT_EQ(wrong, expected);
    EXPECT_EQ(b.errors, CE_FRAME);
    EXPECT_GE(b.negativeReads, 1u);
    EXPECT_EQ(b.lastArrival - a.firstWrite, kStreamMicros);
}

}  // namespace
}  // namespace brisk::test
