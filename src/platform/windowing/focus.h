// Activation, keyboard focus and mouse capture.
#pragma once

#include <brisklane/platform.h>

#include "platform/module_api.h"

namespace brisk::platform::windowing {

BRISK_MODULE_API HWND activeWindow();
BRISK_MODULE_API HWND focusWindow();
HWND captureWindow();

// Makes a top-level window the active one (0: none), raising it to the top of the z-order.
// The window losing activation gets WM_ACTIVATE (inactive) and loses the focus; the new one
// gets WM_ACTIVATE (active), whose default handling gives it the focus.
void activate(HWND topLevel);
// Moves the keyboard focus without touching activation; WM_KILLFOCUS and WM_SETFOCUS.
// Returns the window that had it.
HWND changeFocus(HWND window);
// A window leaves the screen (hidden or destroyed): activation passes to its owner or else
// to the topmost visible enabled top-level window, the focus in it goes to its parent (or
// nowhere), and the capture it holds is released.
void giveUpInput(HWND window);
// Forgets a window that is gone for good.
void forgetWindow(HWND window);

void resetFocus();

}  // namespace brisk::platform::windowing
