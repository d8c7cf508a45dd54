// Drawing the platform's windows as the system draws them, from the platform's own state:
// the window's background brush, then its visible children from the bottom of the z-order
// up (static texts, grey frames, icons, push buttons, list boxes with their selection,
// caret, scroll position and horizontal extent).
#pragma once

#include <brisklane/platform.h>
#include <cairo/cairo.h>

#include <string>
#include <vector>

#include "platform/desktop/x11/text.h"

namespace brisk::platform::x11 {

// A top-level window of the platform and everything in it, at the surface's origin.
void paintWindow(cairo_t* cr, HWND topLevel);

struct ButtonLook {
    bool isDefault = false;
    bool focused = false;
    bool pressed = false;
    bool enabled = true;
};
void paintPushButton(cairo_t* cr, const Box& box, const std::string& text, const ButtonLook& look);
// The picture of a message box icon (MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION,
// MB_ICONASTERISK), 32 pixels square at (x, y).
void paintBoxIcon(cairo_t* cr, UINT icon, double x, double y);
// The background of a message box, with the dark line of its modal frame round it.
void paintBoxBackground(cairo_t* cr, const Box& box);
// An icon as _NET_WM_ICON has it: at its own size and at the size it is drawn (twice),
// each as width, height and ARGB pixels; empty for no icon.
std::vector<uint32_t> iconImages(HICON icon);

}  // namespace brisk::platform::x11
