// Dialing through the "Dialing Number..." dialog against the simulated Hayes modem.
#include <brisklane/comm.h>
#include <brisklane/serial.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "library/modem/modem.h"
#include "modem/modem_fixture.h"

namespace brisk::test {
namespace {

using Mode = sim::HayesModem::Mode;
using DialTest = ModemTest;

const std::string kNumber = "ATDT5551234";

// Failing cases print by their names.
template <typename Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string lastResponse() {
    char text[32] = {};
    SERIALGETMODEMRESPONE(text);
    return text;
}

TEST_F(DialTest, AConnectionLeavesDtrHighAndKeepsTheAnswer) {
    startAndOpen(true);
    modem->setDialResult("CONNECT 9600", 3000);
    DialogLook during;
    TimedActions actions;
    actions.then(2500, [&] { during = lookAtDialDialog(); });

    EXPECT_EQ(SERIALDIAL(port, kNumber.c_str()), 1);

    EXPECT_EQ(sentText(kModemPort), "AT\r" + dialBlock(kNumber));
    EXPECT_EQ(dtrPulses(kModemPort).size(), 1u);  // the probe's, before "AT"
    EXPECT_TRUE(sim::dtr(kModemPort));
    EXPECT_EQ(modem->mode(), Mode::OnLine);
    EXPECT_EQ(modem->lastNumber(), "5551234");
    char text[32];
    EXPECT_EQ(SERIALGETMODEMRESPONE(text), 16);
    EXPECT_STREQ(text, "\r\nCONNECT 9600\r\n");

    EXPECT_TRUE(during.visible);
    EXPECT_EQ(during.number, kNumber);
    EXPECT_EQ(during.portName, "COM2");
    EXPECT_EQ(during.countdown, "89");
    EXPECT_EQ(findDialog("DIALING_DIALOG"), 0);
    EXPECT_TRUE(boxes().empty());
    const std::vector<std::string> lines = monitorLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"AT<cr>", "<cr><lf>OK<cr><lf>", "ATDT5551234<cr>",
                                        "<cr><lf>CONNECT 9600<cr><lf>"}));
}

struct ControlSeen {
    std::string className;
    std::string text;
    int16_t id;
    bool operator==(const ControlSeen&) const = default;
};

void PrintTo(const ControlSeen& c, std::ostream* os) {
    *os << c.className << " \"" << c.text << "\" " << c.id;
}

TEST_F(DialTest, TheDialogShowsTheDialTheNameOfThePortAndTheSecondsLeft) {
    startAndOpen(false);
    std::string cursorInProbe, cursorAfterProbe;
    HWND captureInProbe = 0, captureAfterProbe = 0, dialog = 0, focus = 0, cancel = 0;
    std::optional<WindowInfo> frame;
    std::vector<ControlSeen> controls;
    bool iconShown = false;
    TimedActions actions;
    actions
        .then(300,
              [&] {
                  dialog = findDialog("DIALING_DIALOG");
                  cursorInProbe = cursorName(currentCursor());
                  captureInProbe = GetCapture();
              })
        .then(2200, [&] {
            cursorAfterProbe = cursorName(currentCursor());
            captureAfterProbe = GetCapture();
            focus = GetFocus();
            cancel = GetDlgItem(dialog, IDCANCEL);
            frame = windowInfo(dialog);
            for (HWND child : childWindows(dialog)) {
                const WindowInfo info = *windowInfo(child);
                controls.push_back({info.className, info.text, info.id});
                iconShown = iconShown || info.icon != 0;
            }
        });

    EXPECT_EQ(SERIALDIAL(port, kNumber.c_str()), 1);

    EXPECT_NE(dialog, 0);
    EXPECT_EQ(cursorInProbe, "wait");
    EXPECT_EQ(captureInProbe, dialog);
    EXPECT_NE(cursorAfterProbe, "wait");
    EXPECT_EQ(captureAfterProbe, 0);
    EXPECT_NE(cancel, 0);
    EXPECT_EQ(focus, cancel);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->text, "Dialing Number...");
    EXPECT_EQ(frame->style & WS_SYSMENU, 0u);
    const int16_t width = frame->rect.right - frame->rect.left;
    const int16_t height = frame->rect.bottom - frame->rect.top;
    EXPECT_EQ(frame->rect.left, (640 - width) / 2);
    EXPECT_EQ(frame->rect.top, (480 - height) / 3);
    EXPECT_EQ(controls, (std::vector<ControlSeen>{{"static", "Dialing:", -1},
                                                  {"static", kNumber, 1003},
                                                  {"static", "Port:", -1},
                                                  {"static", "COM2", 1004},
                                                  {"static", "Remaining:", -1},
                                                  {"static", "89", 1002},
                                                  {"static", "", -1},
                                                  {"button", "&Cancel", IDCANCEL},
                                                  {"static", "KWTALKER", -1}}));
    EXPECT_TRUE(iconShown);
}

TEST_F(DialTest, TheProbeComesAfterAPulseAndAPause) {
    startAndOpen(false);
    const uint64_t start = platformMicros();
    EXPECT_EQ(SERIALDIAL(port, kNumber.c_str()), 1);
    const std::vector<DtrPulse> pulses = dtrPulses(kModemPort);
    ASSERT_EQ(pulses.size(), 1u);
    EXPECT_LT(pulses[0].low - start, 1000u);
    const std::vector<sim::LineByte> line = sim::lineRecord(kModemPort);
    ASSERT_FALSE(line.empty());
    EXPECT_GE(line.front().micros - pulses[0].high, 150'000u);  // 50 ms spin, 100 ms pause
    EXPECT_GE(dialSentAt(kModemPort) - line.front().micros, 500'000u);
    EXPECT_TRUE(monitorLines().empty());  // no monitor without monitor mode
}

class DialFailureTest : public ModemTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DialFailureTest, AnotherAnswerEndsTheDialAfterAPulse) {
    startAndOpen(true);
    modem->setDialResult(GetParam(), 4500);
    EXPECT_EQ(SERIALDIAL(port, kNumber.c_str()), 0);

    const std::string answer = std::string("\r\n") + GetParam() + "\r\n";
    EXPECT_EQ(lastResponse(), answer);
    const std::vector<DtrPulse> pulses = dtrPulses(kModemPort);
    ASSERT_EQ(pulses.size(), 2u);
    const uint64_t answered = dialSentAt(kModemPort) + 4'500'000;
    EXPECT_GT(pulses[1].low, answered);
    EXPECT_LT(pulses[1].low, answered + 1'300'000);  // at the next tick
    EXPECT_NE(pulses[1].high, 0u);
    EXPECT_TRUE(sim::dtr(kModemPort));
    EXPECT_EQ(monitorLines().back(), "<cr><lf>" + std::string(GetParam()) + "<cr><lf>");
    EXPECT_TRUE(boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, DialFailureTest,
                         ::testing::Values("BUSY", "NO CARRIER", "NO ANSWER", "NO DIALTONE",
                                           "NO DIAL TONE", "ERROR", "OK", "RING"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

struct CountdownCase {
    const char* name;
    std::optional<std::string> result;
    uint32_t delayMs;  // from the dial command reaching the modem
    int16_t expected;
};

class CountdownTest : public ModemTest, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(CountdownTest, NinetyTicksDecide) {
    const CountdownCase& c = GetParam();
    startAndOpen(true);
    modem->setDialResult(c.result, c.delayMs);
    std::vector<std::string> shown;
    TimedActions actions;
    actions.then(1500, [&] { shown.push_back(lookAtDialDialog().countdown); });
    for (int second = 0; second < 89; ++second) {
        actions.then(1000, [&] { shown.push_back(lookAtDialDialog().countdown); });
    }

    EXPECT_EQ(SERIALDIAL(port, kNumber.c_str()), c.expected);

    const uint64_t dialled = dialSentAt(kModemPort);
    ASSERT_GT(shown.size(), 80u);
    EXPECT_EQ(shown[0], "90");
    EXPECT_EQ(shown[1], "89");
    EXPECT_EQ(shown[89], "1");
    const std::vector<DtrPulse> pulses = dtrPulses(kModemPort);
    if (c.expected == 1) {
        EXPECT_EQ(pulses.size(), 1u);
        EXPECT_EQ(monitorLines().back(), "<cr><lf>" + *c.result + "<cr><lf>");
    } else {
        ASSERT_EQ(pulses.size(), 2u);
        EXPECT_GE(pulses[1].low - dialled, 90'000'000u);
        EXPECT_LT(pulses[1].low - dialled, 90'400'000u);
        EXPECT_EQ(monitorLines().back(), kNumber + "<cr>");  // no line for the time-out
    }
}

INSTANTIATE_TEST_SUITE_P(Dials, CountdownTest,
                         ::testing::Values(CountdownCase{"silent", std::nullopt, 0, 0},
                                           CountdownCase{"connect_in_the_last_tick", "CONNECT",
                                                         89'500, 1},
                                           CountdownCase{"connect_too_late", "CONNECT", 90'600, 0},
                                           CountdownCase{"lower_case", "connect", 5'000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EchoCase {
    const char* name;
    std::string dialText;
    uint32_t delayMs;
    const char* result;
    int16_t expected;
    bool endsAtTimeOut;
};

class EchoTest : public ModemTest, public ::testing::WithParamInterface<EchoCase> {};

// With echo on, the modem repeats the dial command; when its answer comes within the
// first second, both arrive in one read.
TEST_P(EchoTest, ATDTInTheSameReadIsNoVerdict) {
    const EchoCase& c = GetParam();
    modem = std::make_shared<sim::HayesModem>(
        sim::HayesModemSettings{.echo = true, .dialDelayMs = c.delayMs, .dialResult = c.result});
    sim::attachPeer(kModemPort, modem);
    startAndOpen(true);

    EXPECT_EQ(SERIALDIAL(port, c.dialText.c_str()), c.expected);

    const uint64_t took = platformMicros() - dialSentAt(kModemPort);
    if (c.endsAtTimeOut) {
        EXPECT_GE(took, 90'000'000u);
    } else {
        EXPECT_LT(took, 10'000'000u);
    }
    EXPECT_EQ(dtrPulses(kModemPort).size(), c.expected == 1 ? 1u : 2u);
    const bool sameRead = c.delayMs < 1000;
    if (sameRead) {
        EXPECT_EQ(lastResponse(), c.dialText + "\r\r\n" + c.result + "\r\n");
    } else {
        EXPECT_EQ(lastResponse(), std::string("\r\n") + c.result + "\r\n");
    }
    // The probe, too, was echoed.
    EXPECT_EQ(monitorLines().at(monitorLines().size() - (c.endsAtTimeOut ? 2 : 3)),
              "AT<cr><cr><lf>OK<cr><lf>");
}

INSTANTIATE_TEST_SUITE_P(
    Echo, EchoTest,
    ::testing::Values(EchoCase{"tone_busy_same_read", "ATDT5551234", 300, "BUSY", 0, true},
                      EchoCase{"tone_connect_same_read", "ATDT5551234", 300, "CONNECT", 1, false},
                      EchoCase{"pulse_busy_same_read", "ATDP5551234", 300, "BUSY", 0, false},
                      EchoCase{"tone_busy_later", "ATDT5551234", 3000, "BUSY", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct CancelCase {
    const char* name;
    int16_t answer;
    uint32_t holdMs;  // the question stays up this long
    int16_t expected;
    bool farSideGreets = false;
};

// A far side that greets half a second into the call, with words a modem also says.
class GreetingPeer final : public sim::Peer {
public:
    void attached(sim::PeerLink& link) override {
        const std::string hello = "Welcome! OK?\r\n";
        link.send(reinterpret_cast<const uint8_t*>(hello.data()), hello.size(),
                  link.now() + 500'000);
    }
    void byteReceived(uint8_t, uint64_t) override {}
};

class CancelTest : public ModemTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, TheUserIsAskedFirst) {
    const CancelCase& c = GetParam();
    startAndOpen(true);
    modem->setDialResult("CONNECT", 20'000);
    if (c.farSideGreets) modem->setRemote(std::make_shared<GreetingPeer>());
    desktop().scriptAnswer({c.answer, c.holdMs});
    HWND dialog = 0;
    std::string countdownAfter;
    uint64_t clickedAt = 0;
    TimedActions actions;
    actions
        .then(6000,
              [&] {
                  dialog = findDialog("DIALING_DIALOG");
                  clickedAt = platformMicros();
                  injectClick(GetDlgItem(dialog, IDCANCEL));
              })
        .then(5500, [&] { countdownAfter = lookAtDialDialog().countdown; });

    EXPECT_EQ(SERIALDIAL(port, kNumber.c_str()), c.expected);

    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Do you want to interrupt the system?");
    EXPECT_EQ(boxes()[0].caption, "Brisklane");
    EXPECT_EQ(boxes()[0].style, MB_ICONQUESTION | MB_YESNO);
    EXPECT_EQ(boxes()[0].owner, dialog);
    const std::vector<DtrPulse> pulses = dtrPulses(kModemPort);
    if (c.answer == IDNO) {
        EXPECT_EQ(pulses.size(), 1u);
        if (c.holdMs == 0) {
            EXPECT_EQ(countdownAfter, "80");  // ten ticks in: unaffected
        }
    } else {
        ASSERT_EQ(pulses.size(), 2u);
        const uint64_t answeredAt = clickedAt + uint64_t{c.holdMs} * 1000;
        EXPECT_GT(pulses[1].low + 10'000, answeredAt);
        EXPECT_LT(pulses[1].low, answeredAt + 300'000);
        EXPECT_EQ(monitorLines().back(), "Stopped by user!");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CancelTest,
    ::testing::Values(CancelCase{"no", IDNO, 0, 1}, CancelCase{"yes", IDYES, 0, 0},
                      // The modem connects while the question is up; Yes still hangs up.
                      CancelCase{"yes_after_connect", IDYES, 20'000, 0},
                      // No keeps the call, whatever the far side says before the answer.
                      CancelCase{"no_after_connect", IDNO, 20'000, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialTest, TheQuestionComesInSilentModeToo) {
    startAndOpen(false);
    desktop().scriptAnswer({IDYES});
    TimedActions actions;
    actions.then(3000, [] { injectClick(GetDlgItem(findDialog("DIALING_DIALOG"), IDCANCEL)); });
    EXPECT_EQ(SERIALDIAL(port, kNumber.c_str()), 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Do you want to interrupt the system?");
}

class NoModemTest : public ModemTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NoModemTest, TheProbeFindsNothingAndTheDialogNeverShows) {
    const bool monitor = GetParam();
    sim::unwire(kModemPort);
    startAndOpen(monitor);
    DialogLook during;
    TimedActions actions;
    actions.then(1000, [&] { during = lookAtDialDialog(); });
    const uint64_t start = platformMicros();

    EXPECT_EQ(SERIALDIAL(port, kNumber.c_str()), 0);

    EXPECT_GE(platformMicros() - start, 2'350'000u);  // pulse, pause and the 2 s of listening
    EXPECT_NE(during.dialog, 0);
    EXPECT_FALSE(during.visible);
    EXPECT_EQ(sentText(kModemPort), "AT\r");
    if (monitor) {
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].text, "A Modem could not be found!");
        EXPECT_EQ(boxes()[0].caption, "Brisklane");
        EXPECT_EQ(boxes()[0].style, MB_ICONEXCLAMATION);
        EXPECT_EQ(boxes()[0].owner, during.dialog);
        EXPECT_EQ(monitorLines().back(), "AT<cr>");
    } else {
        EXPECT_TRUE(boxes().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, NoModemTest, ::testing::Values(true, false));

TEST_F(DialTest, AnyTableEntryAnswersTheProbe) {
    struct ProbeCase {
        std::string answer;
        bool modemFound;
    };
    const ProbeCase cases[] = {{"\r\nERROR\r\n", true}, {"\r\nok\r\n", false}};
    startAndOpen(true);
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.answer);
        auto probeAnswer = attachRecorder(kModemPort);
        sim::clearLineRecord(kModemPort);
        desktop().clearBoxes();
        TimedActions actions;
        actions.then(500, [&] {
            probeAnswer->send(std::vector<uint8_t>(c.answer.begin(), c.answer.end()));
        });
        EXPECT_EQ(SERIALDIAL(port, kNumber.c_str()), 0);
        if (c.modemFound) {
            EXPECT_EQ(sentText(kModemPort), "AT\r" + dialBlock(kNumber));
            EXPECT_TRUE(boxes().empty());
        } else {
            EXPECT_EQ(sentText(kModemPort), "AT\r");
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_EQ(boxes()[0].text, "A Modem could not be found!");
        }
    }
}

struct DialTextCase {
    const char* name;
    std::string given;
    std::string dialled;
};

class DialTextTest : public ModemTest, public ::testing::WithParamInterface<DialTextCase> {};

TEST_P(DialTextTest, TheBlockCarriesAtMost31Characters) {
    const DialTextCase& c = GetParam();
    startAndOpen(false);
    std::string shown;
    TimedActions actions;
    actions.then(2500, [&] { shown = lookAtDialDialog().number; });
    EXPECT_EQ(SERIALDIAL(port, c.given.c_str()), 1);
    EXPECT_EQ(sentText(kModemPort), "AT\r" + dialBlock(c.dialled));
    EXPECT_EQ(shown, c.dialled);
    EXPECT_EQ(modem->lastNumber(), c.dialled.substr(4));
}

const std::string k31 = "ATDT" + std::string(27, '7');

INSTANTIATE_TEST_SUITE_P(Texts, DialTextTest,
                         ::testing::Values(DialTextCase{"thirty_one", k31, k31},
                                           DialTextCase{"longer", k31 + "0123456789", k31}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialTest, ASecondDialWhileOneRunsIsRefused) {
    startAndOpen(true);
    int16_t nested = 99;
    TimedActions actions;
    actions.then(1800, [&] { nested = SERIALDIAL(port, "ATDT999"); });
    EXPECT_EQ(SERIALDIAL(port, kNumber.c_str()), 1);
    EXPECT_EQ(nested, -1);
    EXPECT_EQ(sentText(kModemPort), "AT\r" + dialBlock(kNumber));
    EXPECT_TRUE(boxes().empty());
    // The dial is over: a new one may start.
    SERIALMODEMHANGUP(port);
    EXPECT_EQ(SERIALDIAL(port, kNumber.c_str()), 1);
}

TEST_F(DialTest, APortNoSlotHoldsIsDialledUnderNoName) {
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    const int16_t handle = OpenComm("COM2", 256, 256);  // not through the library
    ASSERT_GE(handle, 0);
    DialogLook during;
    TimedActions actions;
    actions.then(2500, [&] { during = lookAtDialDialog(); });
    EXPECT_EQ(SERIALDIAL(handle, kNumber.c_str()), 1);
    EXPECT_EQ(during.portName, "COM");
    EXPECT_EQ(during.number, kNumber);
}

TEST_F(DialTest, NeedsAStartedLibraryAndADialog) {
    const int16_t handle = OpenComm("COM2", 256, 256);
    EXPECT_EQ(SERIALDIAL(handle, kNumber.c_str()), -1);
    EXPECT_TRUE(sentText(kModemPort).empty());
    CloseComm(handle);

    startAndOpen(true);
    injectFault(Fault::CreateDialog);
    EXPECT_EQ(SERIALDIAL(port, kNumber.c_str()), -1);
    EXPECT_TRUE(sentText(kModemPort).empty());
    EXPECT_EQ(SERIALDIAL(port, kNumber.c_str()), 1);  // no dial was left running
}

std::string farSideHeard;

LRESULT clientProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_USER + 1) return DefWindowProc(window, message, wParam, lParam);
    char bytes[64];
    while (const int16_t count = SERIALRECEIVEHWND(bytes, sizeof bytes)) {
        farSideHeard.append(bytes, count);
    }
    return 0;
}

TEST_F(DialTest, AfterAConnectionTheClientTalksToTheFarSide) {
    auto farSide = std::make_shared<sim::RecorderPeer>();
    modem->setRemote(farSide);
    WNDCLASS wc{};
    wc.lpfnWndProc = &clientProcedure;
    wc.lpszClassName = "ModemClient";
    ASSERT_NE(RegisterClass(&wc), 0);
    const HWND client = CreateWindow("ModemClient", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    farSideHeard.clear();
    startAndOpen(false, client, WM_USER + 1);

    ASSERT_EQ(SERIALDIAL(port, kNumber.c_str()), 1);
    EXPECT_EQ(SERIALSEND(port, "hello", 5), 5);
    runMessageLoop(100);
    EXPECT_EQ(farSide->bytes(), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    farSide->send({'w', 'o', 'r', 'l', 'd'});
    runMessageLoop(500);
    EXPECT_EQ(farSideHeard, "world");

    // Hanging up ends the call: the modem says so, and the far side hears no more.
    EXPECT_EQ(SERIALMODEMHANGUP(port), 1);
    runMessageLoop(500);
    EXPECT_EQ(farSideHeard, "world\r\nNO CARRIER\r\n");
    SERIALSEND(port, "AT\r", 3);
    runMessageLoop(500);
    EXPECT_EQ(farSide->bytes().size(), 5u);
    EXPECT_EQ(farSideHeard, "world\r\nNO CARRIER\r\n\r\nOK\r\n");
}

// The line goes before the dial or during its countdown: the dial ends with 0 within about a
// second, without the 90 s, without a box that blames the modem, and without the dialog.
struct LostLineCase {
    const char* name;
    uint64_t pullAfterMicros;  // after SERIALDIAL is called
    uint64_t endsWithinMicros;
};

class DialLostLineTest : public ModemTest, public ::testing::WithParamInterface<LostLineCase> {};

TEST_P(DialLostLineTest, EndsTheDialAtOnceWithZero) {
    const LostLineCase& c = GetParam();
    startAndOpen(true);
    modem->setDialResult("CONNECT 9600", 60'000);
    const uint64_t pullAt = platformMicros() + c.pullAfterMicros;
    sim::pullCable(kModemPort, pullAt);

    EXPECT_EQ(SERIALDIAL(port, kNumber.c_str()), 0);

    EXPECT_LT(platformMicros() - pullAt, c.endsWithinMicros);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(findDialog("DIALING_DIALOG"), 0);
    EXPECT_EQ(dialState().dialPort, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Pulled, DialLostLineTest,
    // Before the probe: its pulse and pause (350 ms), then one pass of listening. During the
    // countdown: the next tick, at most a second and its 150 ms of listening away.
    ::testing::Values(LostLineCase{"before_the_probe", 0, 500'000},
                      LostLineCase{"during_the_countdown", 10'000'000, 1'200'000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brisk::test
