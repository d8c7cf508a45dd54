// The window procedures of the predefined classes.
#pragma once

#include "platform/windowing/window.h"

namespace brisk::platform::windowing {

LRESULT staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT listBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window procedure of every dialog: the dialog procedure first, then default dialog
// handling for what it leaves (returns FALSE for).
LRESULT dialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Every line of a list box is one System-font character cell high.
constexpr int16_t kLineHeight = 16;
// Scrolls a list box so that the line is in view.
void scrollIntoView(Window& list, int32_t line);

}  // namespace brisk::platform::windowing
