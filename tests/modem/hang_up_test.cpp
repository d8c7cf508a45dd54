// Hanging the modem up by a pulse on DTR.
#include <brisklane/comm.h>
#include <brisklane/serial.h>
#include <gtest/gtest.h>

#include "modem/modem_fixture.h"

namespace brisk::test {
namespace {

using HangUpTest = ModemTest;

// The thread is held for the whole call: DTR is low for 200 ms, then high for another 50 ms before
// the call returns.
TEST_F(HangUpTest, DropsDtrFor200MsAndHoldsTheThreadFor250) {
    startAndOpen(false);
    bool ran = false;
    TimedActions actions;
    // Due after 10 ms, well inside the hold, so it would have run if the call let messages
    // through.
    actions.then(10, [&] { ran = true; });
    const uint64_t start = platformMicros();
    EXPECT_EQ(SERIALMODEMHANGUP(port), 1);
    const uint64_t end = platformMicros();

    const std::vector<DtrPulse> pulses = dtrPulses(kModemPort);
    ASSERT_EQ(pulses.size(), 1u);
    EXPECT_GE(pulses[0].low, start);
    // 200 ms on the millisecond tick count: the drop may fall anywhere within its first ms.
    EXPECT_GT(pulses[0].high - pulses[0].low, 199'000u);
    EXPECT_LT(pulses[0].high - pulses[0].low, 201'000u);
    EXPECT_GE(end - pulses[0].high, 50'000u);
    // The 250 ms hold with 2 ms to spare for tick rounding.
    EXPECT_LT(end - start, 252'000u);
    EXPECT_TRUE(sim::dtr(kModemPort));
    EXPECT_FALSE(ran);  // nothing was pumped meanwhile
    runMessageLoop(5);
    EXPECT_TRUE(ran);
}

TEST_F(HangUpTest, EndsACallOnLine) {
    startAndOpen(false);
    // The fixture's own delay of 3000 ms would outlast the 500 ms loop below.
    modem->setDialResult("CONNECT", 100);
    SERIALSEND(port, "ATDT1\r", 6);
    runMessageLoop(500);
    ASSERT_EQ(modem->mode(), sim::HayesModem::Mode::OnLine);
    // Drops the dial's CONNECT from the record, so the bytes compared below are only those the
    // hang-up brings.
    sim::clearLineRecord(kModemPort);
    EXPECT_EQ(SERIALMODEMHANGUP(port), 1);
    runMessageLoop(100);
    const std::vector<uint8_t> answer = sim::receivedBytes(kModemPort);
    EXPECT_EQ(std::string(answer.begin(), answer.end()), "\r\nNO CARRIER\r\n");
}

TEST_F(HangUpTest, NeedsAStartedLibraryButNoOpenPort) {
    const int16_t handle = OpenComm("COM2", 256, 256);
    EXPECT_EQ(SERIALMODEMHANGUP(handle), -1);
    EXPECT_TRUE(dtrPulses(kModemPort).empty());

    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    // Handles count from 0, so 3 is COM4; the call reports success all the same.
    EXPECT_EQ(SERIALMODEMHANGUP(3), 1);  // COM4 is not open
    SERIALSHUTDOWN();
    EXPECT_EQ(SERIALMODEMHANGUP(handle), -1);
    // Two calls were refused, yet just one box is expected.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "DLL not started (correctly)!");
    EXPECT_TRUE(dtrPulses(kModemPort).empty());
}

}  // namespace
}  // namespace brisk::test
