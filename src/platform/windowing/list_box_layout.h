// Where a list box has its parts, in its client coordinates: the border, the area of the
// lines, and the scroll bars it shows with their arrows and thumb. The list's mouse handling
// and a desktop that draws the list both work from this one layout.
#pragma once

#include "platform/module_api.h"
#include "platform/windowing/window.h"

namespace brisk::platform::windowing {

// Every line of a list box is one System-font character cell high.
constexpr int16_t kLineHeight = 16;
// A scroll bar's breadth, and the length of each arrow and of the thumb along it.
constexpr int16_t kScrollBarSize = 16;

struct ScrollBarBox {
    bool shown = false;
    bool vertical = true;
    int16_t x = 0, y = 0, width = 0, height = 0;
    int32_t position = 0;  // the list's scroll position on this bar
    int32_t range = 0;     // the largest position

    int16_t length() const { return vertical ? height : width; }
    bool contains(int16_t px, int16_t py) const {
        return shown && px >= x && py >= y && px < x + width && py < y + height;
    }
    // The point's distance from the bar's start along it.
    int16_t along(int16_t px, int16_t py) const {
        return static_cast<int16_t>(vertical ? py - y : px - x);
    }
    // Where the thumb starts, from the bar's start; -1 when the bar is too short for one.
    BRISK_MODULE_API int16_t thumbStart() const;
    BRISK_MODULE_API ScrollPart partAt(int16_t along) const;
    // The position that puts the thumb's start at `start`.
    int32_t positionForThumbAt(int32_t start) const;
};

struct ListBoxLayout {
    int16_t border = 0;  // 1 with WS_BORDER: the lines start inside it
    int16_t linesWidth = 0, linesHeight = 0;
    int32_t rows = 1;  // whole lines in view, at least 1
    ScrollBarBox vertical, horizontal;

    bool inLines(int16_t px, int16_t py) const {
        return px >= border && py >= border && px < border + linesWidth &&
               py < border + linesHeight;
    }
};

BRISK_MODULE_API ListBoxLayout listBoxLayout(const Window& list);

// Scrolls a list box so that the line is in view.
void scrollIntoView(Window& list, int32_t line);
// The middle of a line in view, in the list's client coordinates.
POINT linePoint(const Window& list, int32_t line);

}  // namespace brisk::platform::windowing
