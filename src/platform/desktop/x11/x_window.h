// One X window of the X11 desktop, standing for a top-level window of the platform or for a
// message box: its place (WM_NORMAL_HINTS: fixed), title (WM_NAME, _NET_WM_NAME), owner
// (WM_TRANSIENT_FOR), the close protocol (WM_DELETE_WINDOW), what it tells the window
// manager of itself (window_identity.h), and drawing with cairo through an off-screen group
// so that a repaint never flickers.
#pragma once

#include <cairo/cairo.h>

#include <functional>
#include <string>

#include "platform/desktop/x11/connection.h"
#include "platform/desktop/x11/window_identity.h"

namespace brisk::platform::x11 {

struct Placement {
    int16_t x = 0, y = 0;
    uint16_t width = 1, height = 1;
    bool operator==(const Placement&) const = default;
};

class XWindow {
public:
    XWindow(Connection& connection, const Placement& placement, const std::string& title,
            xcb_window_t owner, const WindowIdentity& identity);
    ~XWindow();
    XWindow(const XWindow&) = delete;
    XWindow& operator=(const XWindow&) = delete;

    xcb_window_t id() const { return id_; }
    const Placement& placement() const { return placement_; }
    void place(const Placement& placement);
    void setTitle(const std::string& title);
    const std::string& title() const { return title_; }
    void setOwner(xcb_window_t owner);
    xcb_window_t owner() const { return owner_; }
    void show(bool shown);
    bool shown() const { return shown_; }
    // The server reported the window mapped (it can take the input focus) or unmapped.
    void noteViewable(bool viewable) { viewable_ = viewable; }
    bool viewable() const { return viewable_; }
    // Draws the whole window with `draw`, in window pixels.
    void paint(const std::function<void(cairo_t*)>& draw);

private:
    void setSizeHints();

    Connection& connection_;
    xcb_window_t id_;
    Placement placement_;
    std::string title_;
    xcb_window_t owner_ = XCB_NONE;
    bool shown_ = false;
    bool viewable_ = false;
    cairo_surface_t* surface_;
};

}  // namespace brisk::platform::x11
