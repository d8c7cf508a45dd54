// Where a message box has its buttons: a row of equal buttons centred along the bottom of
// the box, in the order the box type names them. Kept free of drawing, so that a program
// that clicks a box (a test) can find a button from the box window's size alone.
#pragma once

#include <brisklane/platform.h>

#include <vector>

namespace brisk::platform::x11 {

struct BoxButton {
    int16_t answer;    // IDOK, IDCANCEL, IDYES, ...
    const char* text;  // with its '&' mnemonic
};

// The buttons of a box type (the MB_TYPEMASK part of the style); an unknown type has OK.
std::vector<BoxButton> boxButtons(UINT style);
// The answer closing the box gives (the window manager's close, Escape); 0 when the box
// cannot be closed that way (Yes/No: only a button answers it).
int16_t boxCloseAnswer(UINT style);

constexpr int kBoxMargin = 16;
constexpr int kBoxButtonWidth = 80;
constexpr int kBoxButtonHeight = 28;
constexpr int kBoxButtonGap = 12;

struct ButtonPlace {
    int x, y, width, height;
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};
// Button `index` of `count` in a box of that size.
ButtonPlace boxButtonPlace(int boxWidth, int boxHeight, int count, int index);

}  // namespace brisk::platform::x11
