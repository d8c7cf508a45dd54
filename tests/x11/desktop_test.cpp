// The X11 desktop on an X server of the test's own: the library's windows, dialogs and
// message boxes as a user sees them, answered with clicks and keys sent through XTest.
// Every test leaves screenshots in <build>/tests/screenshots for a person to look at.
#include <brisklane/comm.h>
#include <brisklane/platform_control.h>
#include <brisklane/serial.h>
#include <gtest/gtest.h>

#include <brisklane/x11_desktop.hpp>
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "x11/app_process.h"
#include "x11/x11_fixture.h"

namespace brisk::test {
namespace {

TEST_F(X11DesktopTest, MainWindowShowsTheMonitorAndRefusesAltF4) {
    AppProcess app([] { return monitorProgram(); });
    const std::optional<XWindowInfo> main = client_.waitForWindow(kMainTitle);
    ASSERT_TRUE(main) << "no main window";
    // 500 x 450, centred: (640 - 500) / 2, (480 - 450) / 3.
    EXPECT_EQ(main->width, 500);
    EXPECT_EQ(main->height, 450);
    EXPECT_EQ(main->x, 70);
    EXPECT_EQ(main->y, 10);

    // The first line and the two sent ones, nothing below them.
    Screenshot shot = screenshotWhen([&](const Screenshot& s) { return lineShown(s, *main, 2); });
    shot.save(screenshotPath("main_window_monitor"), client_.windows());
    EXPECT_TRUE(lineShown(shot, *main, 0));
    EXPECT_TRUE(lineShown(shot, *main, 1));
    EXPECT_TRUE(lineShown(shot, *main, 2));
    EXPECT_FALSE(lineShown(shot, *main, 3));

    ASSERT_TRUE(client_.waitForFocus(main->id));
    client_.key(kKeyF4, true);
    const std::optional<XWindowInfo> box = client_.waitForWindow(kBoxCaption);
    ASSERT_TRUE(box) << "Alt+F4 brought no box";
    saveScreen("main_window_alt_f4_refused");
    const Point ok = boxButtonCentre(*box, 1, 0);
    client_.click(ok.x, ok.y);
    EXPECT_TRUE(client_.waitUntilGone(kBoxCaption));

    // The window manager's close is Alt+F4 too; Enter answers the box.
    client_.requestClose(main->id);
    const std::optional<XWindowInfo> again = client_.waitForWindow(kBoxCaption);
    ASSERT_TRUE(again) << "the close request brought no box";
    EXPECT_TRUE(client_.waitForFocus(again->id));
    client_.key(kKeyReturn);
    EXPECT_TRUE(client_.waitUntilGone(kBoxCaption));
    EXPECT_TRUE(client_.waitForWindow(kMainTitle, 0ms)) << "the main window closed";
    EXPECT_TRUE(app.running());
}

TEST_F(X11DesktopTest, DoubleClickOnTheMonitorAsksAndAYesClickEmptiesTheList) {
    AppProcess app([] { return monitorProgram(); });
    const std::optional<XWindowInfo> main = client_.waitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    screenshotWhen([&](const Screenshot& s) { return lineShown(s, *main, 2); });

    const Point line{main->x + 12 + 40, main->y + 8 + 16 + 8};
    client_.click(line.x, line.y);
    client_.click(line.x, line.y);
    const std::optional<XWindowInfo> question = client_.waitForWindow(kBoxCaption);
    ASSERT_TRUE(question) << "the double-click asked nothing";
    // Where the system puts a box: in the middle of the screen, whatever its owner.
    EXPECT_EQ(question->x, (640 - question->width) / 2);
    EXPECT_EQ(question->y, (480 - question->height) / 2);
    saveScreen("monitor_reset_question");
    const Point yes = boxButtonCentre(*question, 2, 0);
    client_.click(yes.x, yes.y);
    ASSERT_TRUE(client_.waitUntilGone(kBoxCaption));

    const Screenshot shot =
        screenshotWhen([&](const Screenshot& s) { return !lineShown(s, *main, 0); });
    shot.save(screenshotPath("monitor_reset"), client_.windows());
    EXPECT_FALSE(lineShown(shot, *main, 0));
}

TEST_F(X11DesktopTest, CancelClickEndsAnXmodemTransferCancelled) {
    ScratchDir dir;
    const std::string file = dir.write("big.bin", std::string(20000, 'x'));
    ChildProcess brisk({briskProgram(), "send", "sim:receiver", file, "-m", "--desktop", "x11"},
                       briskOptions());
    const std::optional<XWindowInfo> main = client_.waitForWindow(kMainTitle);
    const std::optional<XWindowInfo> dialog = client_.waitForWindow("XMODEM Transmit");
    ASSERT_TRUE(main) << "no main window";
    ASSERT_TRUE(dialog) << "no XMODEM dialog";
    EXPECT_EQ(dialog->width, 2 * 149);
    EXPECT_EQ(dialog->height, 2 * 107);
    // Blocks move: the block count (control 102 at 90,41) changes.
    const Screenshot first = client_.screenshot();
    const Screenshot moving = screenshotWhen([&](const Screenshot& s) {
        return !s.sameArea(first, dialog->x + 180, dialog->y + 82, 68, 16);
    });
    moving.save(screenshotPath("xmodem_dialog"), client_.windows());

    // A click on the monitor list activates the main window; the dialog it owns stays on top.
    client_.click(main->x + 30, main->y + 400);
    ASSERT_TRUE(client_.waitForFocus(main->id));
    const std::vector<XWindowInfo> stacking = client_.windows();
    const auto placeOf = [&](const std::string& title) {
        return std::find_if(stacking.begin(), stacking.end(),
                            [&](const XWindowInfo& w) { return w.title == title; });
    };
    EXPECT_LT(placeOf(kMainTitle), placeOf("XMODEM Transmit"));

    const Point cancel = controlCentre(*dialog, 58, 88, 35, 12);
    client_.click(cancel.x, cancel.y);
    const ChildEnd end = brisk.wait(30s);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 14) << brisk.out() << brisk.err();  // -4: cancelled
    EXPECT_TRUE(client_.waitUntilGone("XMODEM Transmit", 0ms));
}

TEST_F(X11DesktopTest, DialingCountsDownAndCancelAsksFirst) {
    ChildProcess brisk(
        {briskProgram(), "dial", "sim:modem,answer=none", "ATDT5551234", "-m", "--desktop", "x11"},
        briskOptions());
    const std::optional<XWindowInfo> dialog = client_.waitForWindow("Dialing Number...");
    ASSERT_TRUE(dialog) << "no dialing dialog";
    EXPECT_EQ(dialog->width, 2 * 142);
    EXPECT_EQ(dialog->height, 2 * 85);
    // The countdown (control 1002 at 83,51, 24 x 8) changes within two ticks.
    const Point countdown{dialog->x + 2 * 83, dialog->y + 2 * 51};
    const Screenshot before = screenshotWhen(
        [&](const Screenshot& s) { return s.darkPixels(countdown.x, countdown.y, 48, 16) > 0; });
    before.save(screenshotPath("dialing_countdown_1"), client_.windows());
    const Screenshot after = screenshotWhen(
        [&](const Screenshot& s) { return !s.sameArea(before, countdown.x, countdown.y, 48, 16); },
        3s);
    after.save(screenshotPath("dialing_countdown_2"), client_.windows());
    EXPECT_FALSE(after.sameArea(before, countdown.x, countdown.y, 48, 16));

    const Point cancel = controlCentre(*dialog, 57, 69, 35, 12);
    client_.click(cancel.x, cancel.y);
    const std::optional<XWindowInfo> question = client_.waitForWindow(kBoxCaption);
    ASSERT_TRUE(question) << "Cancel asked nothing";
    saveScreen("dialing_cancel_question");
    const Point yes = boxButtonCentre(*question, 2, 0);
    client_.click(yes.x, yes.y);
    const ChildEnd end = brisk.wait(10s);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 10) << brisk.out() << brisk.err();  // 0: no connection
    EXPECT_NE(brisk.err().find("Stopped by user!"), std::string::npos) << brisk.err();
    // The terminal hears of the question and of the answer given in the window.
    const std::string asked = "Brisklane: Do you want to interrupt the system?\n";
    const std::string answered = "Brisklane: Yes (answered in the window)\n";
    const size_t askedAt = brisk.err().find(asked);
    ASSERT_NE(askedAt, std::string::npos) << brisk.err();
    EXPECT_NE(brisk.err().find(answered, askedAt), std::string::npos) << brisk.err();
}

// A client that includes only serial.h: the system starts when the library is loaded, with
// the desktop that BRISK_DESKTOP names. Run by the next test in a process of its own.
TEST(X11DesktopClient, DISABLED_StartsInMonitorModeAndPumps) {
    if (SERIALSTARTUPHWND(1, 0, 0) != 1) std::exit(3);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
}

TEST_F(X11DesktopTest, AProgramThatNeverStartsThePlatformGetsTheDesktopOfBriskDesktop) {
    ChildOptions options = briskOptions();
    options.environment.push_back("BRISK_DESKTOP=x11");
    ChildProcess client({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                         "--gtest_filter=X11DesktopClient.DISABLED_StartsInMonitorModeAndPumps"},
                        options);
    const std::optional<XWindowInfo> main = client_.waitForWindow(kMainTitle);
    ASSERT_TRUE(main) << "no main window" << client.err();
    EXPECT_EQ(main->width, 500);
    EXPECT_EQ(main->height, 450);
}

// On the X11 desktop: the error count dialog, until it is closed with OK.
int errorCountProgram() {
    if (!startOnX11()) return 2;
    if (SERIALSTARTUPHWND(0, 0, 0) != 1) return 3;
    return SERIALDISPLAYERRORS() == 1 ? 0 : 4;
}

TEST_F(X11DesktopTest, ErrorCountDialogShowsTheCountsAndEnterPressesOk) {
    AppProcess app(errorCountProgram);
    const std::optional<XWindowInfo> dialog = client_.waitForWindow("Communication Errors");
    ASSERT_TRUE(dialog) << "no error count dialog";
    EXPECT_EQ(dialog->width, 2 * 236);
    EXPECT_EQ(dialog->height, 2 * 102);
    // The counts are drawn: control 201 at 72,19 shows "0".
    const Screenshot shot = screenshotWhen([&](const Screenshot& s) {
        return s.darkPixels(dialog->x + 2 * 72, dialog->y + 2 * 19, 48, 16) > 0;
    });
    shot.save(screenshotPath("error_count_dialog"), client_.windows());
    EXPECT_GT(shot.darkPixels(dialog->x + 2 * 72, dialog->y + 2 * 19, 48, 16), 0);

    ASSERT_TRUE(client_.waitForFocus(dialog->id));
    client_.key(kKeyReturn);
    EXPECT_EQ(app.wait(10s), 0);
}

TEST_F(X11DesktopTest, ErrorCountButtonsShowTheFocusTheDefaultAndAPressAtOnce) {
    AppProcess app(errorCountProgram);
    const std::optional<XWindowInfo> dialog = client_.waitForWindow("Communication Errors");
    ASSERT_TRUE(dialog) << "no error count dialog";
    ASSERT_TRUE(client_.waitForFocus(dialog->id));
    // OK at 76,84 and Zero at 114,84, both 35 x 12 dialog units.
    const auto dark = [&](const Screenshot& s, int x) {
        return s.darkPixels(dialog->x + 2 * x, dialog->y + 2 * 84, 70, 24);
    };
    const Screenshot first = screenshotWhen([&](const Screenshot& s) { return dark(s, 76) > 0; });

    // Tab: the focus and the default border go to Zero, OK is a plain button.
    client_.key(0xff09);
    const Screenshot tabbed =
        screenshotWhen([&](const Screenshot& s) { return dark(s, 114) > dark(first, 114); });
    tabbed.save(screenshotPath("error_count_after_tab"), client_.windows());
    EXPECT_GT(dark(tabbed, 114), dark(first, 114)) << "Zero got no default border";
    EXPECT_LT(dark(tabbed, 76), dark(first, 76)) << "OK kept its default border";

    // Held down, Zero looks pressed before it is let go.
    const Point zero = controlCentre(*dialog, 114, 84, 35, 12);
    client_.press(zero.x, zero.y);
    const auto zeroArea = [&](const Screenshot& a, const Screenshot& b) {
        return a.sameArea(b, dialog->x + 2 * 114, dialog->y + 2 * 84, 70, 24);
    };
    const Screenshot pressed =
        screenshotWhen([&](const Screenshot& s) { return !zeroArea(s, tabbed); });
    pressed.save(screenshotPath("error_count_zero_pressed"), client_.windows());
    EXPECT_FALSE(zeroArea(pressed, tabbed)) << "Zero not drawn pressed while held";
    client_.release();
    const Screenshot released =
        screenshotWhen([&](const Screenshot& s) { return !zeroArea(s, pressed); });
    EXPECT_FALSE(zeroArea(released, pressed)) << "Zero still drawn pressed after it was let go";
    EXPECT_TRUE(zeroArea(released, tabbed));

    const Point ok = controlCentre(*dialog, 76, 84, 35, 12);
    client_.click(ok.x, ok.y);
    EXPECT_EQ(app.wait(10s), 0);
}

TEST_F(X11DesktopTest, DemoRunsToItsSummaryWithTheWindowsShown) {
    ChildProcess brisk({briskProgram(), "demo", "--desktop", "x11"}, briskOptions());
    EXPECT_TRUE(client_.waitForWindow(kMainTitle)) << "no main window";
    EXPECT_TRUE(client_.waitForWindow("XMODEM Transmit", 20s)) << "no XMODEM dialog";
    saveScreen("demo_transfer");
    const ChildEnd end = brisk.wait(60s);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0) << brisk.err();
    EXPECT_NE(brisk.out().find("the received file equals the sent one"), std::string::npos)
        << brisk.out();
}

TEST(X11DesktopChoice, WithoutADisplayItSaysWhyAndBriskUsesTheConsole) {
    ScratchDir dir;
    const std::string file = dir.write("small.bin", std::string(300, 'x'));
    unsetenv("DISPLAY");
    PlatformConfig config;
    std::string error;
    EXPECT_FALSE(useX11Desktop(config, error));
    EXPECT_EQ(config.desktop, nullptr);
    EXPECT_NE(error.find("DISPLAY is not set"), std::string::npos) << error;
    BriskPlatformConfig cConfig{};
    cConfig.desktop = BRISK_DESKTOP_X11;
    EXPECT_EQ(BriskPlatformStart(&cConfig), -1);

    const ChildRun run = runChild(
        {briskProgram(), "send", "sim:receiver", file, "--desktop", "x11", "--virtual-clock"});
    EXPECT_EQ(run.end.status, 0) << run.err;
    EXPECT_NE(run.err.find("DISPLAY is not set"), std::string::npos) << run.err;
}

TEST(X11DesktopChoice, AServerThatIsGoneIsRefused) {
    std::string display;
    {
        const XvfbServer server;
        display = server.display();
    }
    ASSERT_FALSE(display.empty());
    setenv("DISPLAY", display.c_str(), 1);
    PlatformConfig config;
    std::string error;
    EXPECT_FALSE(useX11Desktop(config, error));
    EXPECT_NE(error.find("cannot open the X display " + display), std::string::npos) << error;
}

}  // namespace
}  // namespace brisk::test
