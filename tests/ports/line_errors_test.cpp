// Collecting pending line errors: cleared, or counted by kind.
#include "library/ports/line_errors.h"

#include <brisklane/comm.h>
#include <brisklane/sim.hpp>

#include "support/library_fixture.h"

namespace brisk::test {
namespace {

class LineErrorsTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
        com2_ = SERIALOPENPORT(2, 0, 0, 9600, 8, 1, "N", "");
        ASSERT_GE(com2_, 0);
    }
    // Leaves `errors` pending at COM2, as a write that met them would.
    void raise(uint16_t errors) {
        sim::injectWriteError(2, errors);
        ASSERT_LT(WriteComm(com2_, "x", 1), 0);
    }
    static std::vector<int16_t> counters() {
        const ErrorCounters& c = lineErrors().errorCounters;
        return {c.modeNotSupported, c.breakConditions, c.ctsTimeouts,
                c.dsrTimeouts,      c.framingErrors,   c.overruns,
                c.receiveOverflows, c.parityErrors,    c.transmitQueueFull};
    }
    int16_t com2_ = -1;
};

struct CountCase {
    uint16_t errors;
    std::vector<int16_t>
        counters;  // mode, break, CTS, DSR, framing, overrun, rx over, parity, tx full
};

TEST_F(LineErrorsTest, EachKindIsCountedAndAModeErrorAlone) {
    const CountCase cases[] = {
        {CE_MODE, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {CE_BREAK, {0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {CE_CTSTO, {0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {CE_DSRTO, {0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {CE_FRAME, {0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {CE_OVERRUN, {0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {CE_RXOVER, {0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {CE_RXPARITY, {0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {CE_TXFULL, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {CE_MODE | CE_FRAME, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {CE_FRAME | CE_OVERRUN | CE_RXPARITY, {0, 0, 0, 0, 1, 1, 0, 1, 0}},
        {CE_RLSDTO | CE_PTO | CE_IOE | CE_DNS | CE_OOP, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const CountCase& c : cases) {
        lineErrors().errorCounters = {};
        raise(c.errors);
        countLineErrors(com2_);
        EXPECT_EQ(counters(), c.counters) << std::hex << c.errors;
        EXPECT_EQ(GetCommError(com2_, nullptr), 0) << "collected";
    }
}

TEST_F(LineErrorsTest, ClearingCollectsWithoutCountingAndClearsTheEvents) {
    SetCommEventMask(com2_, EV_TXEMPTY | EV_ERR);
    raise(CE_FRAME | CE_OVERRUN);
    clearLineError(com2_);
    EXPECT_EQ(GetCommError(com2_, nullptr), 0);
    EXPECT_EQ(GetCommEventMask(com2_, static_cast<int16_t>(0xFFFF)), 0u);
    EXPECT_EQ(counters(), std::vector<int16_t>(9, 0));
}

TEST_F(LineErrorsTest, CollectingFollowsTheClientsChoice) {
    raise(CE_BREAK);
    collectLineError(com2_);
    EXPECT_EQ(lineErrors().errorCounters.breakConditions, 0);
    ASSERT_EQ(SERIALERRORON(), 1);
    raise(CE_BREAK);
    collectLineError(com2_);
    EXPECT_EQ(lineErrors().errorCounters.breakConditions, 1);
    ASSERT_EQ(SERIALERROROFF(), 1);
    raise(CE_BREAK);
    collectLineError(com2_);
    EXPECT_EQ(lineErrors().errorCounters.breakConditions, 1);  // kept, not raised
    EXPECT_EQ(GetCommError(com2_, nullptr), 0);
}

TEST_F(LineErrorsTest, CountersWrapAndTheDialogShowsThemSigned) {
    lineErrors().errorCounters.framingErrors = 32767;
    std::vector<std::string> shown;
    auto look = [&shown] {
        TimedActions actions;
        actions.then(5, [&shown] {
            const HWND dialog = findDialog("ERROR_COUNT");
            shown.push_back(controlText(dialog, 205));
            injectKey(VK_RETURN);
        });
        EXPECT_EQ(SERIALDISPLAYERRORS(), 1);
    };
    look();
    raise(CE_FRAME);
    countLineErrors(com2_);
    look();
    EXPECT_EQ(shown, (std::vector<std::string>{"32767", "-32768"}));
}

}  // namespace
}  // namespace brisk::test
