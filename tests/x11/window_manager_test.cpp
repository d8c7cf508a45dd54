// The X11 desktop under a window manager (openbox): what the windows tell it of themselves,
// read with xprop, and the keyboard focus of a dialog that opens after another window
// closes. The screenshots show the windows in openbox's frames.
#include <brisklane/serial.h>
#include <unistd.h>

#include <brisklane/x11_desktop.hpp>

#include "support/brisk_program.h"
#include "support/scratch_dir.h"
#include "x11/app_process.h"
#include "x11/x11_fixture.h"

namespace brisk::test {
namespace {

// Accented letters and the characters Windows-1252 has at 0x80 to 0x9F (the euro sign,
// quotes, a dash, the trade mark), with 0x81, which it leaves undefined.
constexpr const char* kQuestion =
    "Caf\xe9 cr\xe8me \xe0 la fa\xe7on de Z\xfcrich? \x80 5, \x93quoted\x94 \x96 "
    "Brisk\x99 \x8a\x9a \x81";

class WindowManagerTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        ASSERT_TRUE(manager_.ready()) << "openbox did not start";
    }
    std::string properties(xcb_window_t window) { return xprop(server_.display(), window); }

    WindowManager manager_{server_.display(), client_};
};

std::string hostName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// The library in monitor mode asks a question over its main window, then shows the error
// counts; the exit status says how it went.
int questionThenErrorCounts() {
    if (!startOnX11()) return 2;
    if (SERIALSTARTUPHWND(1, 0, 0) != 1) return 3;
    const int16_t answer = MessageBox(FindWindow("Kwtalker", nullptr), kQuestion, "Brisklane",
                                      MB_ICONQUESTION | MB_YESNO);
    if (answer != IDYES) return 6;
    return SERIALDISPLAYERRORS() == 1 ? 0 : 4;
}

TEST_F(WindowManagerTest, WindowsSayWhoTheyAreAndADialogAfterABoxHasTheFocus) {
    AppProcess app(questionThenErrorCounts);
    const std::optional<XWindowInfo> main = client_.waitForWindow(kMainTitle);
    ASSERT_TRUE(main) << "no main window";
    const std::string mainProperties = properties(main->id);
    for (const std::string& expected :
         {std::string("WM_CLASS(STRING) = \"test_x11\", \"Brisklane\""),
          "WM_CLIENT_MACHINE(STRING) = \"" + hostName() + "\"",
          std::string("_NET_WM_PID(CARDINAL) = "),
          std::string("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL"),
          std::string("WM_NAME(STRING) = \"") + kMainTitle + "\"",
          std::string("_NET_WM_NAME(UTF8_STRING) = \"") + kMainTitle + "\"",
          std::string("program specified minimum size: 500 by 450"),
          std::string("program specified maximum size: 500 by 450"),
          std::string("WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW"),
          std::string("_NET_WM_ICON(CARDINAL) = "), std::string("Client accepts input")}) {
        EXPECT_NE(mainProperties.find(expected), std::string::npos) << "no " << expected << " in\n"
                                                                    << mainProperties;
    }
    // A window of a fixed size: openbox offers no maximize.
    EXPECT_NE(mainProperties.find("_NET_WM_ALLOWED_ACTIONS(ATOM) = "), std::string::npos);
    EXPECT_EQ(mainProperties.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << mainProperties;

    const std::optional<XWindowInfo> box = client_.waitForWindow(kBoxCaption);
    ASSERT_TRUE(box) << "no question";
    EXPECT_TRUE(client_.waitForActive(box->id)) << "the question is not the active window";
    const std::string boxProperties = properties(box->id);
    EXPECT_NE(boxProperties.find("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG"),
              std::string::npos)
        << boxProperties;
    EXPECT_NE(boxProperties.find("WM_TRANSIENT_FOR(WINDOW): window id # "), std::string::npos)
        << boxProperties;
    EXPECT_NE(boxProperties.find("_NET_WM_ICON(CARDINAL) = "), std::string::npos);
    // The text drawn: a screenshot to look at, dark pixels where the text is.
    const Screenshot question = screenshotWhen([&](const Screenshot& s) {
        return s.darkPixels(box->x + 64, box->y + 16, box->width - 80, 16) > 100;
    });
    question.save(screenshotPath("openbox_question_windows_1252"));
    EXPECT_GT(question.darkPixels(box->x + 64, box->y + 16, box->width - 80, 16), 100);
    client_.key(kKeyReturn);  // Yes, the default
    ASSERT_TRUE(client_.waitUntilGone(kBoxCaption));

    // The error counts open after the box has gone: the window manager hands the focus to
    // the main window, and the dialog takes it.
    const std::optional<XWindowInfo> dialog = client_.waitForWindow("Communication Errors");
    ASSERT_TRUE(dialog) << "no error count dialog";
    EXPECT_TRUE(client_.waitForActive(dialog->id)) << "the dialog is not the active window";
    EXPECT_TRUE(client_.waitForFocus(dialog->id));
    const std::string dialogProperties = properties(dialog->id);
    EXPECT_NE(dialogProperties.find("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG"),
              std::string::npos)
        << dialogProperties;
    EXPECT_NE(dialogProperties.find("program specified maximum size: 472 by 204"),
              std::string::npos)
        << dialogProperties;
    EXPECT_EQ(dialogProperties.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos)
        << dialogProperties;
    screenshotWhen([&](const Screenshot& s) {
        return s.darkPixels(dialog->x + 2 * 72, dialog->y + 2 * 19, 48, 16) > 0;
    }).save(screenshotPath("openbox_error_count_dialog"));
    client_.key(kKeyReturn);  // reaches the dialog: OK ends it
    EXPECT_EQ(app.wait(10s), 0);
}

TEST_F(WindowManagerTest, TheDemosTransferDialogIsActiveAfterTheDialingDialogCloses) {
    ChildProcess brisk({briskProgram(), "demo", "--desktop", "x11"}, briskOptions());
    const std::optional<XWindowInfo> main = client_.waitForWindow(kMainTitle);
    ASSERT_TRUE(main) << "no main window";
    const std::optional<XWindowInfo> dialing = client_.waitForWindow("Dialing Number...", 20s);
    if (dialing) saveScreen("openbox_demo_dialing", false);
    const std::optional<XWindowInfo> transfer = client_.waitForWindow("XMODEM Transmit", 20s);
    ASSERT_TRUE(transfer) << "no XMODEM dialog";
    EXPECT_TRUE(client_.waitForActive(transfer->id)) << "the transfer dialog is not active";
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(client_.activeWindow(), transfer->id) << "the transfer dialog lost the focus";
    saveScreen("openbox_demo_transfer", false);
    const ChildEnd end = brisk.wait(60s);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0) << brisk.err();
}

TEST_F(WindowManagerTest, TheMonitorItsBoxesAndTheReceiveDialogInOpenboxFrames) {
    {
        AppProcess app([] { return monitorProgram(40); });
        const std::optional<XWindowInfo> main = client_.waitForWindow(kMainTitle);
        ASSERT_TRUE(main) << "no main window";
        ASSERT_TRUE(client_.waitForActive(main->id));
        screenshotWhen([&](const Screenshot& s) {
            return verticalBarShown(s, *main);
        }).save(screenshotPath("openbox_main_window"));
        client_.key(kKeyF4, true);
        const std::optional<XWindowInfo> refused = client_.waitForWindow(kBoxCaption);
        ASSERT_TRUE(refused) << "Alt+F4 brought no box";
        EXPECT_TRUE(client_.waitForActive(refused->id));
        saveScreen("openbox_alt_f4_refused", false);
        client_.key(kKeyReturn);
        ASSERT_TRUE(client_.waitUntilGone(kBoxCaption));
        EXPECT_TRUE(client_.waitForActive(main->id));

        const Point line{main->x + 12 + 40, main->y + 8 + 16 + 8};
        client_.click(line.x, line.y);
        client_.click(line.x, line.y);
        const std::optional<XWindowInfo> question = client_.waitForWindow(kBoxCaption);
        ASSERT_TRUE(question) << "the double-click asked nothing";
        saveScreen("openbox_reset_question", false);
        const Point no = boxButtonCentre(*question, 2, 1);
        client_.click(no.x, no.y);
        EXPECT_TRUE(client_.waitUntilGone(kBoxCaption));
        EXPECT_TRUE(app.running());
    }

    ScratchDir dir;
    const std::string sent = dir.write("sent.bin", std::string(6000, 'r'));
    ChildProcess brisk({briskProgram(), "receive", "sim:sender,file=" + sent, dir.file("got.bin"),
                        "-m", "--desktop", "x11"},
                       briskOptions());
    const std::optional<XWindowInfo> receive = client_.waitForWindow("XMODEM Receive", 20s);
    ASSERT_TRUE(receive) << "no XMODEM Receive dialog" << brisk.err();
    EXPECT_TRUE(client_.waitForActive(receive->id));
    std::this_thread::sleep_for(300ms);
    saveScreen("openbox_xmodem_receive", false);
    const ChildEnd end = brisk.wait(60s);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0) << brisk.err();
}

}  // namespace
}  // namespace brisk::test
