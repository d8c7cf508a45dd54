// The fault switches: calls that fail, reads and writes that report line errors, noise on
// a line, a transmitter that stops.
#include <cstring>

#include "comm_test_support.h"

namespace brisk::test {
namespace {

class FaultSwitchTest : public CommTest {};

TEST_F(FaultSwitchTest, AnOpenFailsAsOftenAsAskedWithTheCodeGiven) {
    sim::failComm(sim::CommCall::Open, 2, IE_NOACCESS);
    EXPECT_EQ(OpenComm("COM1", 64, 64), IE_NOACCESS);
    EXPECT_EQ(OpenComm("COM2", 64, 64), IE_NOACCESS);
    EXPECT_EQ(OpenComm("COM1", 64, 64), 0);
    sim::failComm(sim::CommCall::Open, -1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(OpenComm("COM2", 64, 64), IE_HARDWARE);
    platformStart(platformConfig());
    EXPECT_EQ(OpenComm("COM2", 64, 64), 1);
}

TEST_F(FaultSwitchTest, AFailedBuildLeavesTheBlockAndAFailedSetLeavesTheState) {
    const int16_t h = open(1);
    DCB dcb{};
    GetCommState(h, &dcb);
    DCB before = dcb;
    sim::failComm(sim::CommCall::BuildDcb);
    EXPECT_EQ(BuildCommDCB("COM1:19200,e,7,1", &dcb), -1);
    EXPECT_EQ(std::memcmp(&dcb, &before, sizeof dcb), 0);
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
    EXPECT_EQ(WriteComm(a, out, 2), -2);
    EXPECT_EQ(GetCommError(a, nullptr), CE_TXFULL | CE_CTSTO);
    EXPECT_EQ(WriteComm(a, out, 2), 2);
    advanceVirtualTime(10);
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
        fault.first = 3;
        fault.xorMask = 0x20;
        fault.extra = '*';
        fault.errors = c.kind == sim::Noise::Drop ? 0 : CE_RXPARITY;
        sim::injectLineFault(2, sim::Way::Incoming, fault);
        writeAll(a, bytesOf("abcdefghij"));
        advanceVirtualTime(20);
        EXPECT_EQ(readNow(b), bytesOf(c.arrives));
        EXPECT_EQ(GetCommError(b, nullptr), c.errors);
        EXPECT_EQ(sim::receivedBytes(2), bytesOf(c.arrives));
        EXPECT_EQ(sim::sentBytes(1), bytesOf("abcdefghij"));
    }
}

TEST_F(FaultSwitchTest, NoiseOnTheWayOutReachesAPeerAsCorruptedBytes) {
    auto peer = std::make_shared<sim::RecorderPeer>();
    sim::attachPeer(1, peer);
    const int16_t h = open(1);
    sim::LineFault fault;
    fault.first = 1;
    fault.every = 2;
    fault.count = 2;
    fault.xorMask = 0x01;
    sim::injectLineFault(1, sim::Way::Outgoing, fault);
    writeAll(h, bytesOf("aaaaaa"));
    advanceVirtualTime(10);
    EXPECT_EQ(peer->bytes(), bytesOf("a`a`aa"));
}

TEST_F(FaultSwitchTest, AStalledTransmitterStopsTheQueueFromDraining) {
    const int16_t h = open(1);
    sim::stallTransmit(1, true);
    writeAll(h, bytesOf("stuck"));
    advanceVirtualTime(1000);
    EXPECT_EQ(status(h).cbOutQue, 5);
    EXPECT_EQ(status(h).status, 0);
    sim::stallTransmit(1, false);
    advanceVirtualTime(6);
    EXPECT_EQ(status(h).cbOutQue, 0);
    EXPECT_EQ(sim::sentBytes(1), bytesOf("stuck"));
}

}  // namespace
}  // namespace brisk::test
