// What the X11 tests share: an Xvfb of the test's own with a client that plays the user,
// the library's windows as the user finds them, and the program the user watches.
#pragma once

#include <gtest/gtest.h>

#include <brisklane/platform_control.hpp>
#include <chrono>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "x11/x_display.h"

namespace brisk::test {

constexpr const char* kMainTitle = "Brisklane By Tolvenhurst Version 2.1";
constexpr const char* kBoxCaption = "Brisklane";
constexpr uint32_t kKeyF4 = 0xffc1;
constexpr uint32_t kKeyReturn = 0xff0d;

struct Point {
    int x, y;
};
// The centre of a control of a dialog template, in screen pixels (a dialog unit is 2 pixels).
Point controlCentre(const XWindowInfo& dialog, int x, int y, int width, int height);
// The centre of button `index` of `count` in a message box window.
Point boxButtonCentre(const XWindowInfo& box, int count, int index);

// For the programs the tests start: the platform started on the X11 desktop of DISPLAY;
// false when there is none.
bool startOnX11();

// The library in monitor mode on a simulated line, with two lines sent and `more` numbered
// lines after them, run until it is killed: the program a user watches. With `report` a
// descriptor, it writes the monitor list's first line in view and its sideways scroll
// ("top left\n") there whenever they change.
int monitorProgram(int more = 0, int report = -1);

class X11DesktopTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A screenshot of the screen as it is now, for a person: without a window manager with
    // the windows' titles drawn over them.
    void saveScreen(const std::string& name, bool withTitles = true);

    // Polls screenshots until `ready` holds for one; the last one taken.
    template <typename Ready>
    Screenshot screenshotWhen(Ready ready, std::chrono::milliseconds limit = 5s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        Screenshot shot = client_.screenshot();
        while (!ready(shot) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(20ms);
            shot = client_.screenshot();
        }
        return shot;
    }

    ChildOptions briskOptions() const;

    XvfbServer server_;
    XClient client_{server_.display()};
};

// A line of the monitor list shows text: dark pixels in its row.
bool lineShown(const Screenshot& shot, const XWindowInfo& main, int line);
// The monitor list shows its vertical scroll bar: the down arrow's triangle is drawn.
bool verticalBarShown(const Screenshot& shot, const XWindowInfo& main);

}  // namespace brisk::test
