// The fault switches: calls that fail, reads and writes that report line errors, noise on
// a line, a transmitter that stops.
#include <cstring>

#include "comm_test_support.h"

namespace brisk::test {
namespace {

// Makes the two protected helpers public, because throughRandomNoise is a free function and
// reaches them through a reference to the fixture.
class FaultSwitchTest : public CommTest {
public:
    using CommTest::open;
    using CommTest::writeAll;
};

TEST_F(FaultSwitchTest, AnOpenFailsAsOftenAsAskedWithTheCodeGiven) {
    // The count is shared by all ports: COM1 and COM2 each use up one of the two failures, and the
    // third open succeeds.
    sim::failComm(sim::CommCall::Open, 2, IE_NOACCESS);
    EXPECT_EQ(OpenComm("COM1", 64, 64), IE_NOACCESS);
    EXPECT_EQ(OpenComm("COM2", 64, 64), IE_NOACCESS);
    EXPECT_EQ(OpenComm("COM1", 64, 64), 0);
    // A count of -1 does not run out, and without a code the open reports IE_HARDWARE. Starting a
    // new system ends it.
    sim::failComm(sim::CommCall::Open, -1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(OpenComm("COM2", 64, 64), IE_HARDWARE);
    platformStart(platformConfig());
    EXPECT_EQ(OpenComm("COM2", 64, 64), 1);
}

TEST_F(FaultSwitchTest, AFailedBuildLeavesTheBlockAndAFailedSetLeavesTheState) {
    const int16_t h = open(1);
    DCB dcb{};
    GetCommState(h, &dcb);
    // Serves both comparisons below, as the block and the state in force are the same at this
    // point.
    DCB before = dcb;
    sim::failComm(sim::CommCall::BuildDcb);
    EXPECT_EQ(BuildCommDCB("COM1:19200,e,7,1", &dcb), -1);
    EXPECT_EQ(std::memcmp(&dcb, &before, sizeof dcb), 0);
    // The block must now differ from the state in force, or a failed set that still took effect
    // would go unnoticed.
    ASSERT_EQ(BuildCommDCB("COM1:19200,e,7,1", &dcb), 0);
    sim::failComm(sim::CommCall::SetState, 1, IE_DEFAULT);
    EXPECT_EQ(SetCommState(&dcb), IE_DEFAULT);
    DCB now{};
    GetCommState(h, &now);
    EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0);
    EXPECT_EQ(SetCommState(&dcb), 0);
}

TEST_F(FaultSwitchTest, InjectedReadAndWriteErrorsNegateTheCountButMoveTheBytes) {
    sim::connectPorts(1, 2);
    const int16_t a = open(1);
    const int16_t b = open(2);
    sim::injectWriteError(1, CE_TXFULL | CE_CTSTO);
    uint8_t out[] = {'o', 'k'};
    // Both bytes are queued although the result is -2. The error has to be collected before the
    // next write, as a pending one would negate that count too.
    EXPECT_EQ(WriteComm(a, out, 2), -2);
    EXPECT_EQ(GetCommError(a, nullptr), CE_TXFULL | CE_CTSTO);
    EXPECT_EQ(WriteComm(a, out, 2), 2);
    advanceVirtualTime(10);
    // The last argument limits this to one read. Four bytes are waiting, so the first read gives
    // three as -3 and the second gives the one left.
    sim::injectReadError(2, CE_OVERRUN | CE_RXPARITY, 1);
    uint8_t in[8];
    EXPECT_EQ(ReadComm(b, in, 3), -3);
    EXPECT_EQ(GetCommError(b, nullptr), CE_OVERRUN | CE_RXPARITY);
    EXPECT_EQ(ReadComm(b, in + 3, 5), 1);
    EXPECT_EQ(std::string(in, in + 4), "okok");
}

TEST_F(FaultSwitchTest, NoiseCorruptsDropsOrAddsTheChosenBytes) {
    struct Case {
        sim::Noise kind;
        const char* arrives;
        UINT errors;
    };
    const Case cases[] = {
        {sim::Noise::Corrupt, "abcDefghij", CE_RXPARITY},
        {sim::Noise::Drop, "abcefghij", 0},
        {sim::Noise::Extra, "abc*defghij", CE_RXPARITY},
    };
    for (const Case& c : cases) {
        platformStart(platformConfig());
        sim::connectPorts(1, 2);
        const int16_t a = open(1);
        const int16_t b = open(2);
        sim::LineFault fault;
        fault.kind = c.kind;
        // Positions count from 0, so byte 3 is 'd'. Corrupt turns 0x64 into 0x64 ^ 0x20 = 0x44,
        // 'D'; Drop removes it; Extra puts '*' in front of it.
        fault.first = 3;
        fault.xorMask = 0x20;
        fault.extra = '*';
        // A dropped byte never arrives, so there is nothing to carry an error.
        fault.errors = c.kind == sim::Noise::Drop ? 0 : CE_RXPARITY;
        sim::injectLineFault(2, sim::Way::Incoming, fault);
        writeAll(a, bytesOf("abcdefghij"));
        advanceVirtualTime(20);
        EXPECT_EQ(readNow(b), bytesOf(c.arrives));
        EXPECT_EQ(GetCommError(b, nullptr), c.errors);
        // The receiver's record is taken after the noise and the sender's before it.
        EXPECT_EQ(sim::receivedBytes(2), bytesOf(c.arrives));
        EXPECT_EQ(sim::sentBytes(1), bytesOf("abcdefghij"));
    }
}

TEST_F(FaultSwitchTest, NoiseOnTheWayOutReachesAPeerAsCorruptedBytes) {
    auto peer = attachRecorder(1);
    const int16_t h = open(1);
    sim::LineFault fault;
    // Hits bytes 1 and 3; byte 5 would be next, but the count of 2 is used up. 'a' is 0x61, and
    // 0x61 ^ 0x01 is 0x60, the backquote.
    fault.first = 1;
    fault.every = 2;
    fault.count = 2;
    fault.xorMask = 0x01;
    sim::injectLineFault(1, sim::Way::Outgoing, fault);
    writeAll(h, bytesOf("aaaaaa"));
    advanceVirtualTime(10);
    EXPECT_EQ(peer->bytes(), bytesOf("a`a`aa"));
}

// Sends `count` bytes from COM1 through random noise on its way out to a recorder and
// returns what reached it. No two neighbouring bytes of the data are equal, so a doubled
// byte shows as a repeat.
std::vector<uint8_t> throughRandomNoise(FaultSwitchTest& test, const std::vector<uint8_t>& data,
                                        sim::RandomNoise noise);

TEST_F(FaultSwitchTest, RandomNoiseFlipsDropsAndDoublesAtItsRateAndCountsWhatItDid) {
    struct Case {
        const char* kind;
        sim::RandomNoise noise;
    };
    const Case cases[] = {
        {"flip", {.flipOneIn = 100, .dropOneIn = 0, .duplicateOneIn = 0, .seed = 7}},
        {"drop", {.flipOneIn = 0, .dropOneIn = 100, .duplicateOneIn = 0, .seed = 7}},
        {"duplicate", {.flipOneIn = 0, .dropOneIn = 0, .duplicateOneIn = 100, .seed = 7}},
    };
    std::vector<uint8_t> data(20000);
    // Values run from 0 to 254 and wrap, so neighbours differ at the wrap as well.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // throughRandomNoise leaves COM1 open, so each case needs a new system before it can open
        // the port again.
        platformStart(platformConfig());
        const std::vector<uint8_t> got = throughRandomNoise(*this, data, c.noise);
        const sim::RandomNoiseCounts counts = sim::randomNoiseCounts(1, sim::Way::Outgoing);
        EXPECT_EQ(counts.bytes, data.size());
        const uint64_t hits = counts.flips + counts.drops + counts.duplicates;
        // 20000 bytes at one in 100 give 200. The standard deviation is about 14, so the bounds
        // lie more than four of them away.
        EXPECT_GT(hits, 140u);  // 200 expected
        EXPECT_LT(hits, 260u);
        // Each kind alone, and exactly as many changes as counted.
        size_t changes = 0;
        if (c.noise.flipOneIn != 0) {
            ASSERT_EQ(got.size(), data.size());
            for (size_t i = 0; i < data.size(); ++i) {
                const unsigned diff = got[i] ^ data[i];
                if (diff == 0) continue;
                // Clearing the lowest set bit leaves 0 only if there was just one: 0x08 & 0x07 is
                // 0, while 0x0A & 0x09 is 0x08.
                EXPECT_EQ(diff & (diff - 1), 0u) << "more than one bit at " << i;
                ++changes;
            }
            EXPECT_EQ(changes, counts.flips);
        } else {
            // Walk both: a missing byte is a drop, a byte seen twice in a row a duplicate.
            size_t at = 0;
            // `at` moves only on a match. For data 1 2 3, receiving 1 3 counts one change at 2 and
            // then matches 3; receiving 1 2 2 3 counts the second 2 in the inner loop.
            for (size_t i = 0; i < data.size(); ++i) {
                if (at < got.size() && got[at] == data[i]) {
                    ++at;
                    while (at < got.size() && got[at] == data[i]) ++at, ++changes;
                } else {
                    ++changes;
                }
            }
            // Bytes left over here would be neither sent data nor a repeat of it.
            EXPECT_EQ(at, got.size());
            EXPECT_EQ(changes, c.noise.dropOneIn != 0 ? counts.drops : counts.duplicates);
            EXPECT_EQ(got.size(), data.size() - counts.drops + counts.duplicates);
        }
    }
}

TEST_F(FaultSwitchTest, RandomNoiseRepeatsForItsSeedAndGoesWhenItsRatesAreZero) {
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
    const sim::RandomNoise noise{.flipOneIn = 50, .dropOneIn = 50, .duplicateOneIn = 50, .seed = 3};
    const std::vector<uint8_t> first = throughRandomNoise(*this, data, noise);
    // Besides closing the port, the restart lets the noise begin again from its seed.
    platformStart(platformConfig());
    EXPECT_EQ(throughRandomNoise(*this, data, noise), first);
    platformStart(platformConfig());
    sim::RandomNoise other = noise;
    other.seed = 4;
    EXPECT_NE(throughRandomNoise(*this, data, other), first);
    platformStart(platformConfig());
    // Set while the port is still closed, then replaced by the empty noise that throughRandomNoise
    // injects. The byte count of 0 shows that the noise is gone, not merely idle.
    sim::injectRandomNoise(1, sim::Way::Outgoing, noise);
    EXPECT_EQ(throughRandomNoise(*this, data, {}), data);
    EXPECT_EQ(sim::randomNoiseCounts(1, sim::Way::Outgoing).bytes, 0u);
}

TEST_F(FaultSwitchTest, RandomNoiseOnTheWayInReachesTheReadingPortWithoutErrorBits) {
    sim::connectPorts(1, 2);
    const int16_t a = open(1);
    const int16_t b = open(2);
    // One in 1 hits each byte. As the bytes sent are all 0, what arrives is the flipped bit alone.
    sim::injectRandomNoise(2, sim::Way::Incoming, {.flipOneIn = 1, .dropOneIn = 0, .duplicateOneIn = 0, .seed = 9});
    std::vector<uint8_t> sent(64, 0x00);
    writeAll(a, sent);
    const std::vector<uint8_t> got = readFor(b, sent.size());
    ASSERT_EQ(got.size(), sent.size());
    for (uint8_t byte : got) EXPECT_EQ(byte & (byte - 1), 0) << int(byte);  // one bit set
    // Unlike a LineFault given error bits, random noise changes data silently.
    EXPECT_EQ(GetCommError(b, nullptr), 0);
    EXPECT_EQ(sim::receivedBytes(2), got);
    EXPECT_EQ(sim::randomNoiseCounts(2, sim::Way::Incoming).flips, sent.size());
}

// Leaves COM1 open, so callers start a new system before calling it again.
std::vector<uint8_t> throughRandomNoise(FaultSwitchTest& test, const std::vector<uint8_t>& data,
                                        sim::RandomNoise noise) {
    auto peer = attachRecorder(1);
    const int16_t h = test.open(1, 4096, 4096, {"115200,n,8,1"});
    sim::injectRandomNoise(1, sim::Way::Outgoing, noise);
    test.writeAll(h, data);
    // At 10 bits a frame, 115200 baud carries 11.52 bytes per ms, so a tenth of the size in ms is
    // enough: 20000 bytes need about 1737 ms and get 2010.
    advanceVirtualTime(static_cast<uint32_t>(data.size() / 10 + 10));
    return peer->bytes();
}

TEST_F(FaultSwitchTest, AStalledTransmitterStopsTheQueueFromDraining) {
    const int16_t h = open(1);
    // Stalled before the write, so not even the first byte leaves for the wire and all 5 stay
    // counted.
    sim::stallTransmit(1, true);
    writeAll(h, bytesOf("stuck"));
    advanceVirtualTime(1000);
    EXPECT_EQ(status(h).cbOutQue, 5);
    // A stall is not reported as a hold, unlike XOFF or a low CTS.
    EXPECT_EQ(status(h).status, 0);
    sim::stallTransmit(1, false);
    // Five frames at 9600 baud take about 5.2 ms.
    advanceVirtualTime(6);
    EXPECT_EQ(status(h).cbOutQue, 0);
    EXPECT_EQ(sim::sentBytes(1), bytesOf("stuck"));
}

}  // namespace
}  // namespace brisk::test
