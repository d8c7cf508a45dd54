// An X server of the test's own (Xvfb on a display number the server picks, ended by its
// pid) and a client of it that finds windows, clicks and types with the XTest extension
// and takes screenshots. Every wait polls the server and is bounded.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace brisk::test {

using namespace std::chrono_literals;

class XvfbServer {
public:
    XvfbServer(int width = 640, int height = 480);
    ~XvfbServer();  // asks the server to end (it removes its socket), then waits for it
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    // The display name (":N"), empty when the server did not start.
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
};

class XClient;

// A window manager (openbox) on a test's server, started and ended by its pid; ready once
// it frames a window of the client's.
class WindowManager {
public:
    WindowManager(const std::string& display, XClient& client);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool ready() const { return ready_; }

private:
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
};

struct XWindowInfo {
    xcb_window_t id = XCB_NONE;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
};

// A screenshot of the whole screen, as 0xRRGGBB pixels.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    // Writes a PNG for a person to look at. The server has no window manager to draw title
    // bars, so the picture gets one above each of `titled` with the window's title.
    void save(const std::string& path, const std::vector<XWindowInfo>& titled = {}) const;
    // Pixels of the rectangle that are darker than mid grey (text, lines, frames).
    int darkPixels(int x, int y, int w, int h) const;
    bool sameArea(const Screenshot& other, int x, int y, int w, int h) const;
};

class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    bool connected() const { return connection_ != nullptr; }

    // The mapped top-level windows, bottom first; under a window manager the programs'
    // windows inside its frames, in the frames' order, at their place on the screen.
    std::vector<XWindowInfo> windows();
    // Waits until a mapped window with that title is there.
    std::optional<XWindowInfo> waitForWindow(const std::string& title,
                                             std::chrono::milliseconds limit = 10s);
    // Waits until no mapped window has that title.
    bool waitUntilGone(const std::string& title, std::chrono::milliseconds limit = 10s);

    // Waits until the window has the keyboard focus.
    bool waitForFocus(xcb_window_t window, std::chrono::milliseconds limit = 5s);

    // A left click at a screen point, and a key pressed and let go (with Alt held).
    void click(int x, int y);
    // The left button pressed at a point, the pointer moved (with it held), the button let go.
    void press(int x, int y);
    void moveTo(int x, int y);
    void release();
    // The wheel turned a notch at a point: up (away from the user) or down.
    void wheel(int x, int y, bool up);
    // The window manager's _NET_ACTIVE_WINDOW; XCB_NONE when there is none.
    xcb_window_t activeWindow();
    // Waits until the window manager has made the window the active one.
    bool waitForActive(xcb_window_t window, std::chrono::milliseconds limit = 5s);
    // Maps a window of its own and waits until a window manager has put it in a frame:
    // the manager takes new windows from then on.
    bool waitUntilManaged(std::chrono::milliseconds limit = 10s);
    void key(uint32_t keysym, bool alt = false);
    // What a window manager sends when the user closes a window (WM_DELETE_WINDOW).
    void requestClose(xcb_window_t window);

    Screenshot screenshot();
    // The screen background a desktop has (the root window is black otherwise).
    void paintDesktop();

private:
    std::optional<XWindowInfo> describe(xcb_window_t id);
    void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0);
    uint8_t keycode(uint32_t keysym);
    xcb_atom_t atom(const char* name);
    void sync();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    int width_ = 0, height_ = 0;
};

// What `xprop -id` prints of a window's properties (all of them when none are named).
std::string xprop(const std::string& display, xcb_window_t window,
                  const std::vector<std::string>& properties = {});

// Where the tests leave their screenshots: <build>/tests/screenshots/<name>.png.
std::string screenshotPath(const std::string& name);

}  // namespace brisk::test
