#include "x11/x11_fixture.h"

#include <brisklane/comm.h>
#include <brisklane/serial.h>
#include <unistd.h>

#include <brisklane/x11_desktop.hpp>
#include <cstdlib>

#include "platform/desktop/x11/box_layout.h"

namespace brisk::test {

Point controlCentre(const XWindowInfo& dialog, int x, int y, int width, int height) {
    return Point{dialog.x + 2 * x + width, dialog.y + 2 * y + height};
}

Point boxButtonCentre(const XWindowInfo& box, int count, int index) {
    const platform::x11::ButtonPlace place =
        platform::x11::boxButtonPlace(box.width, box.height, count, index);
    return Point{box.x + place.x + place.width / 2, box.y + place.y + place.height / 2};
}

namespace {

void reportScroll(int report, LRESULT& lastTop, int32_t& lastLeft) {
    const HWND list = GetDlgItem(FindWindow("Kwtalker", nullptr), 1);
    const std::optional<ListView> view = listView(list);
    if (!view || (view->top == lastTop && view->left == lastLeft)) return;
    lastTop = view->top;
    lastLeft = view->left;
    const std::string line = std::to_string(view->top) + " " + std::to_string(view->left) + "\n";
    if (write(report, line.data(), line.size()) < 0) std::exit(5);
}

}  // namespace

bool startOnX11() {
    PlatformConfig config;
    std::string error;
    if (!useX11Desktop(config, error)) return false;
    platformStart(config);
    return true;
}

int monitorProgram(int more, int report) {
    if (!startOnX11()) return 2;
    MapCommToSimulation(1);
    if (SERIALSTARTUPHWND(1, 0, 0) != 1) return 3;
    const int16_t handle = SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", "");
    if (handle < 0) return 4;
    SERIALSEND(handle, "AT\r", 3);
    SERIALSEND(handle, "OK\r\n", 4);
    for (int i = 0; i < more; ++i) {
        const std::string line = "line " + std::to_string(i) + " of the monitor";
        SERIALSEND(handle, line.c_str(), static_cast<int16_t>(line.size()));
    }
    LRESULT lastTop = -1;
    int32_t lastLeft = -1;
    // The first report comes before any message: an idle program may wait long for one.
    if (report >= 0) reportScroll(report, lastTop, lastLeft);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        if (report >= 0) reportScroll(report, lastTop, lastLeft);
    }
    return 0;
}

void X11DesktopTest::SetUp() {
    ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start";
    ASSERT_TRUE(client_.connected());
    setenv("DISPLAY", server_.display().c_str(), 1);
    client_.paintDesktop();
}

void X11DesktopTest::saveScreen(const std::string& name, bool withTitles) {
    client_.screenshot().save(screenshotPath(name),
                              withTitles ? client_.windows() : std::vector<XWindowInfo>{});
}

ChildOptions X11DesktopTest::briskOptions() const {
    ChildOptions options;
    options.environment = {"DISPLAY=" + server_.display()};
    return options;
}

bool lineShown(const Screenshot& shot, const XWindowInfo& main, int line) {
    constexpr int kListX = 12, kListY = 8, kLineHeight = 16;
    return shot.darkPixels(main.x + kListX + 3, main.y + kListY + 1 + line * kLineHeight + 2, 200,
                           kLineHeight - 4) > 10;
}

bool verticalBarShown(const Screenshot& shot, const XWindowInfo& main) {
    // The list at 12,8 is 475 x 402; the down arrow is the 16 x 16 square at its bottom right
    // above the horizontal bar, inside the border.
    return shot.darkPixels(main.x + 12 + 462, main.y + 8 + 373, 8, 8) > 4;
}

}  // namespace brisk::test
