// The "Communication Errors" dialog: what it shows, Zero, and the keys that end it.
#include "library/ports/line_errors.h"
#include "support/library_fixture.h"

namespace brisk::test {
namespace {

const int16_t kCountIds[] = {201, 202, 203, 204, 205, 206, 208, 209, 210};

class ErrorDialogTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    }
    // Runs the dialog; the steps run 5 ms apart once it is up, and the last must end it.
    int16_t showDialog(std::vector<std::function<void(HWND)>> steps) {
        TimedActions actions;
        for (auto& step : steps) {
            actions.then(5, [step] {
                const HWND dialog = findDialog("ERROR_COUNT");
                ASSERT_NE(dialog, 0);
                step(dialog);
            });
        }
        const int16_t result = SERIALDISPLAYERRORS();
        EXPECT_TRUE(actions.done());
        EXPECT_EQ(findDialog("ERROR_COUNT"), 0);
        return result;
    }
    static std::vector<std::string> counts(HWND dialog) {
        std::vector<std::string> texts;
        for (int16_t id : kCountIds) texts.push_back(controlText(dialog, id));
        return texts;
    }
    static void expectCentred(HWND dialog) {
        RECT rect{};
        GetWindowRect(dialog, &rect);
        EXPECT_EQ(rect.left, (640 - (rect.right - rect.left)) / 2);
        EXPECT_EQ(rect.top, (480 - (rect.bottom - rect.top)) / 3);
    }
};

TEST_F(ErrorDialogTest, ShowsEveryCounterBesideItsLabel) {
    ErrorCounters& c = lineErrors().errorCounters;
    c = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    c.framingErrors = 32767;
    c.parityErrors = -32768;
    const int16_t result = showDialog({[](HWND dialog) {
        EXPECT_EQ(windowInfo(dialog)->text, "Communication Errors");
        expectCentred(dialog);
        EXPECT_EQ(counts(dialog),
                  (std::vector<std::string>{"1", "2", "3", "4", "32767", "6", "7", "-32768", "9"}));
        EXPECT_EQ(GetDlgItem(dialog, 207), 0);
        injectClick(GetDlgItem(dialog, IDOK));
    }});
    EXPECT_EQ(result, 1);
}

TEST_F(ErrorDialogTest, TheTemplateLaysOutLabelsFramesAndButtons) {
    showDialog({[](HWND dialog) {
        // Each label sits just left of its count, on the same line.
        const struct {
            const char* label;
            int16_t id;
        } pairs[] = {{"Mode not supp:", 201},          {"Break conditions:", 202},
                     {"CTS Timedout:", 203},           {"DSR Timedout:", 204},
                     {"Framing Errors:", 205},         {"Overruns:", 206},
                     {"Receive Queue Overflow:", 208}, {"Parity Errors:", 209},
                     {"Transmit Queue Full:", 210}};
        std::vector<WindowInfo> children;
        for (HWND child : childWindows(dialog)) children.push_back(*windowInfo(child));
        for (const auto& pair : pairs) {
            const WindowInfo count = *windowInfo(GetDlgItem(dialog, pair.id));
            EXPECT_EQ(count.style & SS_RIGHT, SS_RIGHT);
            bool found = false;
            for (const WindowInfo& child : children) {
                if (child.text != pair.label) continue;
                found = true;
                EXPECT_EQ(child.id, -1);
                EXPECT_EQ(child.style & (SS_RIGHT | WS_GROUP), SS_RIGHT | WS_GROUP);
                EXPECT_LT(child.rect.right, count.rect.left + 2) << pair.label;
                EXPECT_EQ(child.rect.top, count.rect.top) << pair.label;
            }
            EXPECT_TRUE(found) << pair.label;
        }
        int frames = 0, headings = 0, icons = 0;
        for (const WindowInfo& child : children) {
            if ((child.style & 0xF) == SS_GRAYFRAME && child.className == "static") ++frames;
            if (child.text == "Errors" || child.text == "Events") ++headings;
            if ((child.style & 0xF) == SS_ICON && child.className == "static") ++icons;
        }
        EXPECT_EQ(frames, 2);
        EXPECT_EQ(headings, 2);
        EXPECT_EQ(icons, 1);
        const WindowInfo ok = *windowInfo(GetDlgItem(dialog, IDOK));
        const WindowInfo zero = *windowInfo(GetDlgItem(dialog, 1001));
        EXPECT_EQ(ok.text, "&OK");
        EXPECT_EQ(ok.style & 0xF, BS_DEFPUSHBUTTON);
        EXPECT_EQ(zero.text, "&Zero");
        EXPECT_EQ(zero.style & 0xF, BS_PUSHBUTTON);
        EXPECT_LT(ok.rect.right, zero.rect.left);
        injectClick(GetDlgItem(dialog, IDOK));
    }});
}

TEST_F(ErrorDialogTest, ZeroClearsTheCountsAndCentresAgain) {
    lineErrors().errorCounters = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    showDialog({
        [](HWND dialog) {
            injectMove(dialog, 3, 7);
            injectClick(GetDlgItem(dialog, 1001));
        },
        [](HWND dialog) {
            EXPECT_EQ(counts(dialog), std::vector<std::string>(9, "0"));
            expectCentred(dialog);
            injectClick(GetDlgItem(dialog, IDOK));
        },
    });
    const ErrorCounters& c = lineErrors().errorCounters;
    for (int16_t value :
         {c.modeNotSupported, c.breakConditions, c.ctsTimeouts, c.dsrTimeouts, c.framingErrors,
          c.overruns, c.receiveOverflows, c.parityErrors, c.transmitQueueFull}) {
        EXPECT_EQ(value, 0);
    }
}

TEST_F(ErrorDialogTest, EscapeDoesNotCloseItButEnterDoes) {
    const int16_t result = showDialog({
        [](HWND) { injectKey(VK_ESCAPE); },
        [](HWND) { injectKey(VK_RETURN); },
    });
    EXPECT_EQ(result, 1);
}

TEST_F(ErrorDialogTest, ADialogThatCannotBeMadeStillAnswersOne) {
    injectFault(Fault::CreateDialog);
    EXPECT_EQ(SERIALDISPLAYERRORS(), 1);
    EXPECT_TRUE(boxes().empty());
}

}  // namespace
}  // namespace brisk::test
