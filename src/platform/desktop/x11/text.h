// Text as the X11 desktop draws it: the platform's 8-bit characters (Windows-1252) in
// one sans-serif face whose line fits the System font's 16-pixel cell, with the '&' mnemonic
// of control texts underlined.
#pragma once

#include <cairo/cairo.h>

#include <string>

namespace brisk::platform::x11 {

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
};

enum class Align { Left, Centre, Right };

struct TextStyle {
    Align align = Align::Left;
    bool wrap = false;      // break lines at words to fit the width
    bool mnemonic = false;  // '&' underlines the next character; "&&" is one '&'
    bool middle = false;    // centred in the height (buttons), else from the top
};

// Draws the text clipped to the box, in the current source colour.
void drawText(cairo_t* cr, const std::string& text, const Box& box, const TextStyle& style);
// Width and height in pixels the text takes, wrapped at `wrapWidth` when it is above 0.
Box measureText(const std::string& text, int wrapWidth, bool mnemonic);

}  // namespace brisk::platform::x11
