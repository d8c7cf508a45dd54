// A started library with a simulated Hayes modem on COM2, and views of what the line, the
// dialing dialog and the monitor show.
#pragma once

#include <brisklane/sim.hpp>
#include <brisklane/sim_modem.hpp>

#include <memory>
#include <string>
#include <vector>

#include "support/library_fixture.h"

namespace brisk::test {

constexpr int kModemPort = 2;

class ModemTest : public LibraryTest {
protected:
    void SetUp() override;

    // Starts the library and opens COM2 at 9600 8N1.
    void startAndOpen(bool monitor, HWND notifyWindow = 0, UINT notifyMessage = 0);

    std::shared_ptr<sim::HayesModem> modem;
    int16_t port = -1;
};

// The times (system microseconds) at which the port's DTR went low and high again.
struct DtrPulse {
    uint64_t low;
    uint64_t high;  // 0 when DTR stayed low
};
std::vector<DtrPulse> dtrPulses(int port);

std::string sentText(int port);
// The dial block as the line carries it: the text, a carriage return, zero bytes up to 40.
std::string dialBlock(const std::string& text);
// When the port put the last carriage return of the dial block on the line.
uint64_t dialSentAt(int port);

// The dialing dialog as the user sees it at one moment.
struct DialogLook {
    HWND dialog = 0;
    bool visible = false;
    std::string countdown;  // control 1002
    std::string number;     // control 1003
    std::string portName;   // control 1004
};
DialogLook lookAtDialDialog();

}  // namespace brisk::test
