/*
 * Puts a simulated Hayes modem on COM2 and turns what the simulator recorded into values that
 * tests can compare. The modem is attached during set-up, before startAndOpen starts the library
 * and opens the port. The free functions work from the recorded signals and bytes or from the
 * dialog's controls, not from the fixture's members.
 */
#include "modem/modem_fixture.h"

namespace brisk::test {

void ModemTest::SetUp() {
    LibraryTest::SetUp();
    modem = std::make_shared<sim::HayesModem>(
        sim::HayesModemSettings{.echo = false, .dialDelayMs = 3000, .dialResult = "CONNECT"});
    sim::attachPeer(kModemPort, modem);
}

void ModemTest::startAndOpen(bool monitor, HWND notifyWindow, UINT notifyMessage) {
    // A failed ASSERT leaves only this function, so the calling test goes on.
    ASSERT_EQ(SERIALSTARTUPHWND(monitor ? 1 : 0, notifyWindow, notifyMessage), 1);
    port = SERIALOPENPORT(kModemPort, 1024, 1024, 9600, 8, 1, "N", "N");
    ASSERT_GE(port, 0);
}

std::vector<DtrPulse> dtrPulses(int port) {
    std::vector<DtrPulse> pulses;
    bool seenHigh = false;  // the port's opening raises DTR; only later drops are pulses
    for (const sim::SignalChange& change : sim::signalHistory(port)) {
        if (change.signal != sim::Signal::Dtr) continue;
        if (!change.high && seenHigh) pulses.push_back({change.micros, 0});
        // Only a pulse still open is closed: high, low at 100, high at 300 gives {100, 300}.
        if (change.high && !pulses.empty() && pulses.back().high == 0) {
            pulses.back().high = change.micros;
        }
        seenHigh = seenHigh || change.high;
    }
    return pulses;
}

std::string sentText(int port) {
    const std::vector<uint8_t> bytes = sim::sentBytes(port);
    return std::string(bytes.begin(), bytes.end());
}

std::string dialBlock(const std::string& text) {
    std::string block = text + "\r";
    // "ATDT1" becomes 5 characters, a carriage return and 34 zeros. Text above 39 characters would
    // lose its carriage return here.
    block.resize(40, '\0');
    return block;
}

// Takes the second carriage return sent since the record began; with fewer than two the result is
// 0.
uint64_t dialSentAt(int port) {
    uint64_t at = 0;
    int carriageReturns = 0;
    for (const sim::LineByte& b : sim::lineRecord(port)) {
        if (b.direction == sim::Direction::Sent && b.byte == '\r' && ++carriageReturns == 2) {
            at = b.micros;
        }
    }
    return at;
}

DialogLook lookAtDialDialog() {
    DialogLook look;
    look.dialog = findDialog("DIALING_DIALOG");
    if (look.dialog == 0) return look;
    look.visible = IsWindowVisible(look.dialog) != 0;
    look.countdown = controlText(look.dialog, 1002);
    look.number = controlText(look.dialog, 1003);
    look.portName = controlText(look.dialog, 1004);
    return look;
}

}  // namespace brisk::test
