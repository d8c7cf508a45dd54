// The window procedures of the predefined classes.
#pragma once

#include "platform/windowing/list_box_layout.h"
#include "platform/windowing/window.h"

namespace brisk::platform::windowing {

LRESULT staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT listBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window procedure of every dialog: the dialog procedure first, then default dialog
// handling for what it leaves (returns FALSE for).
LRESULT dialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace brisk::platform::windowing
