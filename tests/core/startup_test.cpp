// Start-up in monitor and silent mode, the refused second start, shutdown.
#include <brisklane/comm.h>

#include <cstring>

#include "library/core/reporting.h"
#include "library/frame/main_window.h"
#include "library/modem/modem.h"
#include "library/ports/line_errors.h"
#include "library/xmodem/transfer.h"
#include "support/library_fixture.h"

namespace brisk::test {
namespace {

using StartupTest = LibraryTest;

bool hasHeartbeat(HWND window) {
    for (const TimerInfo& timer : activeTimers()) {
        if (timer.window == window && timer.id == 1 && timer.periodMs == 10) return true;
    }
    return false;
}

TEST_F(StartupTest, MonitorModeShowsTheCentredWindowWithItsList) {
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    const HWND main = lib().mainWindow;
    ASSERT_NE(main, 0);
    EXPECT_TRUE(isStarted());
    const WindowInfo info = *windowInfo(main);
    EXPECT_EQ(info.className, "Kwtalker");
    EXPECT_EQ(info.text, "Brisklane By Tolvenhurst Version 2.1");
    EXPECT_EQ(info.style & ~WS_VISIBLE, WS_CAPTION);
    EXPECT_TRUE(info.visible);
    // 640 x 480 screen: ((640 - 500) / 2, (480 - 450) / 3).
    EXPECT_EQ(info.rect.left, 70);
    EXPECT_EQ(info.rect.top, 10);
    EXPECT_EQ(info.rect.right - info.rect.left, 500);
    EXPECT_EQ(info.rect.bottom - info.rect.top, 450);
    EXPECT_TRUE(hasHeartbeat(main));

    const HWND list = lib().monitorList;
    ASSERT_NE(list, 0);
    const WindowInfo listInfo = *windowInfo(list);
    EXPECT_EQ(listInfo.className, "listbox");
    EXPECT_EQ(listInfo.parent, main);
    EXPECT_EQ(listInfo.id, 1);
    EXPECT_EQ(listInfo.style, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                                  LBS_NOTIFY | LBS_HASSTRINGS | LBS_WANTKEYBOARDINPUT);
    EXPECT_EQ(listInfo.rect.left, 70 + 12);
    EXPECT_EQ(listInfo.rect.top, 10 + 8);
    EXPECT_EQ(listInfo.rect.right - listInfo.rect.left, 475);
    // Made 415 high and cut to whole lines: 24 lines, its border and its horizontal bar.
    EXPECT_EQ(listInfo.rect.bottom - listInfo.rect.top, 24 * 16 + 2 + 16);
    // 2048 characters of the System font, 8 pixels each.
    EXPECT_EQ(listHorizontalExtent(list), 2048 * 8);
    EXPECT_EQ(monitorLines(),
              std::vector<std::string>{"This window can be turned off by altering the "
                                       "'SerialOpenPort' function"});
    EXPECT_TRUE(boxes().empty());
}

TEST_F(StartupTest, SilentModeKeepsTheWindowHiddenWithoutAList) {
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    const HWND main = lib().mainWindow;
    ASSERT_NE(main, 0);
    const WindowInfo info = *windowInfo(main);
    EXPECT_FALSE(info.visible);
    EXPECT_EQ(info.rect.left, 100);
    EXPECT_EQ(info.rect.top, 100);
    EXPECT_TRUE(childWindows(main).empty());
    EXPECT_EQ(lib().monitorList, 0);
    EXPECT_TRUE(hasHeartbeat(main));
    runMessageLoop(100);
    EXPECT_FALSE(IsWindowVisible(main));

    EXPECT_EQ(SERIALSHUTDOWN(), 1);
    EXPECT_FALSE(isStarted());
    EXPECT_FALSE(IsWindow(main));
    EXPECT_TRUE(activeTimers().empty());
}

TEST_F(StartupTest, StartUpSetsThresholdsAndEmptiesTheLastAnswer) {
    SERIALNOTIFICATION(-1, 8);  // every slot is closed before the first start
    std::memcpy(dialState().lastResponse, "CONNECT 2400", 13);
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0x1234, 0x0456), 1);
    for (const PortSlot& slot : lib().PortTable) {
        EXPECT_EQ(slot.portHandle, -1);
        EXPECT_EQ(slot.notifyThreshold, 1);
    }
    EXPECT_EQ(lib().currentPort, -1);
    EXPECT_EQ(dialState().dialPort, -1);
    EXPECT_EQ(transferState().transferPort, -1);
    EXPECT_EQ(lib().notifyWindow, 0x1234);
    EXPECT_EQ(lib().notifyMessage, 0x0456);
    for (char c : dialState().lastResponse) EXPECT_EQ(c, 0);
}

TEST_F(StartupTest, SecondStartIsRefusedButResetsTheMarkersAndSlots) {
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0x0101, 0x0500), 1);
    const HWND main = lib().mainWindow;
    const int16_t com2 = SERIALOPENPORT(2, 0, 0, 9600, 8, 1, "N", "");
    ASSERT_GE(com2, 0);
    dialState().dialPort = 3;
    transferState().transferPort = 2;
    lib().currentPort = com2;

    EXPECT_EQ(SERIALSTARTUPHWND(0, 0x0202, 0x0600), 0);
    EXPECT_EQ(lib().monitorEnabled, 0);
    for (const PortSlot& slot : lib().PortTable) EXPECT_EQ(slot.portHandle, -1);
    EXPECT_EQ(lib().currentPort, -1);
    EXPECT_EQ(dialState().dialPort, -1);
    EXPECT_EQ(transferState().transferPort, -1);
    // The run goes on as it was.
    EXPECT_EQ(lib().mainWindow, main);
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(lib().notifyWindow, 0x0101);
    EXPECT_EQ(lib().notifyMessage, 0x0500);
    EXPECT_TRUE(boxes().empty());

    // The port left the table but not the device: shutdown leaves it, the client closes it.
    SERIALSHUTDOWN();
    EXPECT_EQ(OpenComm("COM2", 64, 64), IE_OPEN);
    EXPECT_EQ(SERIALCLOSEPORT(com2), 0);
    EXPECT_EQ(OpenComm("COM2", 64, 64), com2);
}

TEST_F(StartupTest, ShutdownClosesEveryOpenPort) {
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    const int16_t com1 = SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", "");
    const int16_t com3 = SERIALOPENPORT(3, 0, 0, 9600, 8, 1, "N", "");
    ASSERT_GE(com1, 0);
    ASSERT_GE(com3, 0);
    lib().currentPort = com3;

    EXPECT_EQ(SERIALSHUTDOWN(), 1);
    for (const PortSlot& slot : lib().PortTable) EXPECT_EQ(slot.portHandle, -1);
    EXPECT_EQ(lib().currentPort, -1);
    EXPECT_EQ(lib().mainWindow, 0);
    EXPECT_EQ(OpenComm("COM1", 64, 64), com1);
    EXPECT_EQ(OpenComm("COM3", 64, 64), com3);
}

TEST_F(StartupTest, ShutdownWithNothingStartedDoesNothing) {
    EXPECT_EQ(SERIALSHUTDOWN(), 1);  // before any start-up
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    EXPECT_EQ(SERIALSHUTDOWN(), 1);
    const std::vector<HWND> windows = topLevelWindows();
    EXPECT_EQ(SERIALSHUTDOWN(), 1);  // twice
    EXPECT_EQ(topLevelWindows(), windows);
}

TEST_F(StartupTest, StartAfterShutdownWorksAndKeepsLongLivedFields) {
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    const int16_t com2 = SERIALOPENPORT(2, 0, 0, 9600, 8, 1, "N", "");
    SERIALNOTIFICATION(com2, 5);
    SERIALERRORON();
    lineErrors().errorCounters.overruns = 4;
    lib().busy = 1;  // a delivery that was running when the library was shut down
    SERIALSHUTDOWN();
    EXPECT_EQ(lib().monitorEnabled, 1);

    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    EXPECT_TRUE(isStarted());
    EXPECT_EQ(lib().PortTable[1].notifyThreshold, 1);
    EXPECT_EQ(lineErrors().errorCounting, 1);
    EXPECT_EQ(lineErrors().errorCounters.overruns, 4);
    EXPECT_EQ(lib().busy, 1);
}

TEST_F(StartupTest, MainWindowThatCannotBeMadeLeavesTheLibraryNotStarted) {
    injectFault(Fault::CreateWindow);
    EXPECT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    EXPECT_EQ(lib().mainWindow, 0);
    EXPECT_FALSE(isStarted());
    EXPECT_TRUE(activeTimers().empty());
    EXPECT_EQ(SERIALERRORON(), -1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "DLL not started (correctly)!");
}

TEST_F(StartupTest, UnloadEntryAnswersOneAndClosesNothing) {
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    EXPECT_EQ(WEP(0), 1);
    EXPECT_TRUE(isStarted());
}

}  // namespace
}  // namespace brisk::test
