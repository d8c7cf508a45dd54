// Closing ports and setting arrival thresholds.
#include <brisklane/comm.h>

#include "library/modem/modem.h"
#include "library/xmodem/transfer.h"
#include "support/library_fixture.h"

namespace brisk::test {
namespace {

class PortTableTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    }
    static int16_t open(int16_t port) { return SERIALOPENPORT(port, 0, 0, 9600, 8, 1, "N", ""); }
};

TEST_F(PortTableTest, ClosingFreesTheSlotAndTheDevice) {
    const int16_t com2 = open(2);
    ASSERT_GE(com2, 0);
    EXPECT_EQ(lib().PortTable[1].portHandle, com2);
    EXPECT_EQ(SERIALCLOSEPORT(com2), 0);
    EXPECT_EQ(lib().PortTable[1].portHandle, -1);
    EXPECT_EQ(open(2), com2);  // the device was closed
}

TEST_F(PortTableTest, ClosingTwiceReportsTheDeviceAnswer) {
    const int16_t com1 = open(1);
    ASSERT_EQ(SERIALCLOSEPORT(com1), 0);
    EXPECT_EQ(SERIALCLOSEPORT(com1), -1);
}

TEST_F(PortTableTest, ANegativeHandleChangesNoSlot) {
    const int16_t com1 = open(1);
    lib().PortTable[2].portHandle = -1;
    EXPECT_EQ(SERIALCLOSEPORT(-1), -1);
    EXPECT_EQ(lib().PortTable[0].portHandle, com1);
}

TEST_F(PortTableTest, ClosingLeavesTheMarkersAndThreshold) {
    const int16_t com3 = open(3);
    SERIALNOTIFICATION(com3, 12);
    lib().currentPort = com3;
    lib().busy = 1;
    dialState().dialPort = com3;
    transferState().transferPort = com3;
    SERIALCLOSEPORT(com3);
    EXPECT_EQ(lib().currentPort, com3);
    EXPECT_EQ(lib().busy, 1);
    EXPECT_EQ(dialState().dialPort, com3);
    EXPECT_EQ(transferState().transferPort, com3);
    EXPECT_EQ(lib().PortTable[2].notifyThreshold, 12);
}

TEST_F(PortTableTest, ThresholdsOfZeroOrLessBecomeOne) {
    const int16_t com2 = open(2);
    const struct {
        int16_t given, stored;
    } cases[] = {{0, 1}, {-5, 1}, {-32768, 1}, {7, 7}, {32767, 32767}};
    for (const auto& c : cases) {
        EXPECT_EQ(SERIALNOTIFICATION(com2, c.given), 1);
        EXPECT_EQ(lib().PortTable[1].notifyThreshold, c.stored) << c.given;
    }
}

TEST_F(PortTableTest, MinusOneSetsEveryClosedSlot) {
    const int16_t com1 = open(1);
    SERIALNOTIFICATION(-1, 8);
    EXPECT_EQ(lib().PortTable[0].notifyThreshold, 1);
    for (int slot = 1; slot < kPortCount; ++slot)
        EXPECT_EQ(lib().PortTable[slot].notifyThreshold, 8);
    // A port opened afterwards begins with 8.
    const int16_t com4 = open(4);
    SERIALNOTIFICATION(com1, 2);
    EXPECT_EQ(lib().PortTable[3].portHandle, com4);
    EXPECT_EQ(lib().PortTable[3].notifyThreshold, 8);
}

TEST_F(PortTableTest, AnUnknownHandleChangesNothing) {
    open(1);
    EXPECT_EQ(SERIALNOTIFICATION(3, 9), 1);
    for (const PortSlot& slot : lib().PortTable) EXPECT_EQ(slot.notifyThreshold, 1);
}

TEST_F(PortTableTest, AThresholdSurvivesCloseAndReopenUntilTheNextStart) {
    const int16_t com2 = open(2);
    SERIALNOTIFICATION(com2, 6);
    SERIALCLOSEPORT(com2);
    ASSERT_EQ(open(2), com2);
    EXPECT_EQ(lib().PortTable[1].notifyThreshold, 6);
    SERIALSHUTDOWN();
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    EXPECT_EQ(lib().PortTable[1].notifyThreshold, 1);
}

using PortTableBeforeStartTest = LibraryTest;

TEST_F(PortTableBeforeStartTest, TheTableWorksBeforeStartUp) {
    SERIALNOTIFICATION(-1, 4);
    for (const PortSlot& slot : lib().PortTable) EXPECT_EQ(slot.notifyThreshold, 4);
    const int16_t com1 = OpenComm("COM1", 64, 64);
    EXPECT_EQ(SERIALCLOSEPORT(com1), 0);
    EXPECT_TRUE(boxes().empty());
}

}  // namespace
}  // namespace brisk::test
