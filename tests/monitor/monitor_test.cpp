// The monitor list: how bytes become a line, resetting it, its keys, its end.
#include "library/monitor/monitor.h"

#include <string>

#include "support/library_fixture.h"

namespace brisk::test {
namespace {

class MonitorTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    }
    std::string lastLine() {
        const std::vector<std::string> lines = monitorLines();
        return lines.empty() ? std::string("(no line)") : lines.back();
    }
};

struct LineCase {
    std::string bytes;
    std::string line;
};

TEST_F(MonitorTest, BytesBecomeLinesWithControlCharactersNamed) {
    const LineCase cases[] = {
        {"OK\r\n", "OK<cr><lf>"},
        {"AT\r", "AT<cr>"},
        {"AT<cr>", "AT<cr>"},
        {std::string("\x08\x0B\x11\x13\x1A\x7F\xC8", 7), "\x08\x0B\x11\x13\x1A\x7F\xC8"},
        {"\x01\x02\x03\x04\x05\x06\x07\x09\x0A\x0C\x0D\x10\x15\x16\x17\x18\x1B",
         "<soh><stx><etx><eot><enq><ack><bel><tab><lf><ff><cr><dle><nak><syn><etb><can><esc>"},
        {std::string("\x80\xFF\x0E\x1F", 4), "\x80\xFF\x0E\x1F"},
        {"", "<Zero length string>"},
        {std::string("\0AT", 3), "<Zero length string>"},
        {std::string("AT\0\rZ", 5), "AT"},
    };
    for (const LineCase& c : cases) {
        logTraffic(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(lastLine(), c.line) << c.line;
    }
    EXPECT_EQ(monitorLines().size(), 1 + std::size(cases));
}

TEST_F(MonitorTest, LineCoversOnlyTheCountOffered) {
    logTraffic("ABCDEF", 3);
    EXPECT_EQ(lastLine(), "ABC");
    logText("\x18\x18");
    EXPECT_EQ(lastLine(), "<can><can>");
    logByte(0);
    EXPECT_EQ(lastLine(), "<Zero length string>");
}

TEST_F(MonitorTest, ALineWithoutMemoryIsDroppedQuietly) {
    injectFault(Fault::GlobalAlloc);
    logText("lost");
    logText("kept");
    EXPECT_EQ(monitorLines().size(), 2u);
    EXPECT_EQ(lastLine(), "kept");
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(outstandingBlocks().empty());
}

TEST_F(MonitorTest, DoubleClickAsksAndYesEmptiesTheList) {
    logText("first");
    desktop().scriptAnswers({{IDNO}, {IDYES}});
    injectListDoubleClick(lib().monitorList, 1);
    runMessageLoop(20);
    EXPECT_EQ(monitorLines().size(), 2u);
    injectListDoubleClick(lib().monitorList, 0);
    runMessageLoop(20);
    ASSERT_EQ(boxes().size(), 2u);
    for (const MessageBoxRecord& box : boxes()) {
        EXPECT_EQ(box.text, "Confirm resetting the listbox");
        EXPECT_EQ(box.caption, "Brisklane");
        EXPECT_EQ(box.style, MB_ICONQUESTION | MB_YESNO);
        EXPECT_EQ(box.owner, lib().mainWindow);
    }
    EXPECT_TRUE(monitorLines().empty());
    // No first line again: the next traffic is the first line.
    logText("AT\r");
    EXPECT_EQ(monitorLines(), std::vector<std::string>{"AT<cr>"});
}

TEST_F(MonitorTest, FunctionKeysInTheListAreRefused) {
    const HWND list = lib().monitorList;
    injectListKey(list, VK_DOWN);
    runMessageLoop(20);
    EXPECT_TRUE(boxes().empty());
    injectListKey(list, VK_F4);
    injectListKey(list, VK_F14);
    runMessageLoop(20);
    ASSERT_EQ(boxes().size(), 2u);
    for (const MessageBoxRecord& box : boxes()) {
        EXPECT_EQ(box.text, "Quit via DLL functions. Not function keys");
        EXPECT_EQ(box.style, MB_ICONEXCLAMATION);
        EXPECT_EQ(box.owner, lib().mainWindow);
    }
    EXPECT_TRUE(IsWindow(lib().mainWindow));
}

// Alt+F4 with the list focused reaches the main window as the close command of the list's
// default handling: it is refused like the keys, and the library stays started.
TEST_F(MonitorTest, AltF4InTheListIsRefusedAndTheLibraryStays) {
    const HWND main = lib().mainWindow;
    SetFocus(lib().monitorList);
    injectKey(VK_F4, true);
    runMessageLoop(50);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Quit via DLL functions. Not function keys");
    EXPECT_EQ(boxes()[0].caption, "Brisklane");
    EXPECT_EQ(boxes()[0].style, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes()[0].owner, main);
    EXPECT_TRUE(IsWindow(main));
    EXPECT_TRUE(IsWindow(lib().monitorList));
    EXPECT_EQ(FindWindow("Kwtalker", nullptr), main);
    EXPECT_EQ(SERIALERRORON(), 1) << "the library is no longer started";
}

TEST_F(MonitorTest, NothingIsLoggedOnceTheListIsGone) {
    SERIALSHUTDOWN();
    ASSERT_EQ(lib().monitorEnabled, 1);
    logText("after");
    EXPECT_EQ(lib().monitorList, 0);
    for (HWND window : topLevelWindows()) EXPECT_TRUE(childWindows(window).empty());
}

using MonitorCreationTest = LibraryTest;

TEST_F(MonitorCreationTest, AListThatCannotBeMadeDropsEveryLine) {
    injectFaultAfter(Fault::CreateWindow, 1);  // the main window is made, the list is not
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    EXPECT_NE(lib().mainWindow, 0);
    EXPECT_TRUE(IsWindowVisible(lib().mainWindow));
    EXPECT_EQ(lib().monitorList, 0);
    logText("dropped");
    EXPECT_TRUE(childWindows(lib().mainWindow).empty());
}

}  // namespace
}  // namespace brisk::test
