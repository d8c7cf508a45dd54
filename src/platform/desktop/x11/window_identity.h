// What an X window of the desktop tells the window manager about itself (ICCCM, EWMH): the
// program it belongs to (WM_CLASS, WM_CLIENT_MACHINE, _NET_WM_PID), its kind (a normal
// window, or a dialog or message box), that it takes the input focus (WM_HINTS), the
// functions its frame offers (_MOTIF_WM_HINTS: a fixed size never maximizes) and its icon.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop/x11/connection.h"

namespace brisk::platform::x11 {

struct WindowIdentity {
    bool dialog = false;       // a dialog or a message box: _NET_WM_WINDOW_TYPE_DIALOG
    bool minimizable = false;  // WS_MINIMIZEBOX
    // _NET_WM_ICON: width, height, then ARGB pixels, one image after another; empty for none.
    std::vector<uint32_t> icon;
};

void announce(Connection& connection, xcb_window_t window, const WindowIdentity& identity);

}  // namespace brisk::platform::x11
