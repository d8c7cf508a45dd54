// Input as the user gives it, in the form the input queue takes it: the injection functions
// and a drawing desktop's own input (X11 keys and buttons) both come through here, so that
// the windows cannot tell one from the other.
#pragma once

#include <brisklane/platform.h>

#include "platform/module_api.h"

namespace brisk::platform::windowing {

// Mouse wParam: the buttons held.
constexpr WPARAM kLeftButtonHeld = 0x0001;
constexpr WPARAM kRightButtonHeld = 0x0002;

// A key going down or up, to the window with the focus then (with no focus, the active
// top-level window); WM_SYSKEYDOWN and WM_SYSKEYUP with Alt held.
BRISK_MODULE_API void queueKeyToFocus(WPARAM virtualKey, bool down, bool alt);
// The same, to one window whatever has the focus.
BRISK_MODULE_API void queueKeyToWindow(HWND window, WPARAM virtualKey, bool down, bool alt);
// A mouse message at a point of `window`'s client area; it goes to the deepest visible child
// there (or to the window holding the capture) when it is taken.
BRISK_MODULE_API void queueMouse(HWND window, UINT message, WPARAM buttons, POINT point);
// The user drags a top-level window to (x, y): WM_SYSCOMMAND SC_MOVE, whose default handling
// moves it.
BRISK_MODULE_API void queueMove(HWND window, int16_t x, int16_t y);
// The user brings a top-level window to the front (clicks it, or the window manager gives it
// the focus): it is activated when the event is taken, if it is still shown and enabled.
BRISK_MODULE_API void queueActivation(HWND topLevel);

}  // namespace brisk::platform::windowing
