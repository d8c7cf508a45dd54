#include "platform/desktop/x11/box_view.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>

#include "platform/desktop/x11/painter.h"

namespace brisk::platform::x11 {
namespace {

constexpr int kIconSize = 32;
constexpr int kTextMaxWidth = 420;
constexpr int kMinimumWidth = 180;

// X key symbols the box reacts to.
constexpr xcb_keysym_t kTab = 0xff09, kLeftTab = 0xfe20, kReturn = 0xff0d, kEnter = 0xff8d,
                       kEscape = 0xff1b, kLeft = 0xff51, kRight = 0xff53, kSpace = 0x20;

Box textBox(const MessageBoxRecord& box, bool hasIcon) {
    const Box extent = measureText(box.text, kTextMaxWidth, false);
    const double x = kBoxMargin + (hasIcon ? kIconSize + kBoxMargin : 0);
    const double height = std::max<double>(extent.height, hasIcon ? kIconSize : 0);
    return Box{x, kBoxMargin, extent.width, height};
}

Placement placementOf(const Box& text, size_t buttons, int16_t screenWidth, int16_t screenHeight) {
    const auto count = static_cast<int>(buttons);
    const int row = count * kBoxButtonWidth + (count - 1) * kBoxButtonGap;
    const int width = std::max(
        {static_cast<int>(text.x + text.width) + kBoxMargin, row + 2 * kBoxMargin, kMinimumWidth});
    const int height = static_cast<int>(text.y + text.height) + 2 * kBoxMargin + kBoxButtonHeight;
    // The system puts a box in the middle of the screen.
    return Placement{static_cast<int16_t>((screenWidth - width) / 2),
                     static_cast<int16_t>((screenHeight - height) / 2),
                     static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
}

char mnemonicOf(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        if (c[0] == '&' && c[1] != '\0' && c[1] != '&') {
            return static_cast<char>(std::tolower(static_cast<unsigned char>(c[1])));
        }
    }
    return 0;
}

}  // namespace

BoxView::BoxView(Connection& connection, const MessageBoxRecord& box, xcb_window_t owner,
                 const WindowIdentity& identity, int16_t screenWidth, int16_t screenHeight)
    : record_(&box),
      buttons_(boxButtons(box.style)),
      text_(textBox(box, (box.style & MB_ICONMASK) != 0)),
      hasIcon_((box.style & MB_ICONMASK) != 0),
      window_(connection, placementOf(text_, buttons_.size(), screenWidth, screenHeight),
              box.caption, owner, identity) {}

void BoxView::paint() {
    window_.paint([this](cairo_t* cr) {
        const Placement& p = window_.placement();
        paintBoxBackground(cr,
                           Box{0, 0, static_cast<double>(p.width), static_cast<double>(p.height)});
        if (hasIcon_) paintBoxIcon(cr, record_->style, kBoxMargin, kBoxMargin);
        cairo_set_source_rgb(cr, 0, 0, 0);
        TextStyle style;
        style.wrap = true;
        drawText(cr, record_->text, Box{text_.x, text_.y, text_.width + 1, text_.height}, style);
        const auto count = static_cast<int>(buttons_.size());
        for (int i = 0; i < count; ++i) {
            const ButtonPlace place = boxButtonPlace(p.width, p.height, count, i);
            ButtonLook look;
            look.isDefault = i == focus_;
            look.focused = i == focus_;
            look.pressed = i == pressed_;
            paintPushButton(
                cr,
                Box{static_cast<double>(place.x), static_cast<double>(place.y),
                    static_cast<double>(place.width), static_cast<double>(place.height)},
                buttons_[static_cast<size_t>(i)].text, look);
        }
    });
}

int BoxView::buttonAt(int x, int y) const {
    const Placement& p = window_.placement();
    const auto count = static_cast<int>(buttons_.size());
    for (int i = 0; i < count; ++i) {
        if (boxButtonPlace(p.width, p.height, count, i).contains(x, y)) return i;
    }
    return -1;
}

void BoxView::buttonPress(int x, int y) {
    pressed_ = buttonAt(x, y);
    if (pressed_ >= 0) focus_ = pressed_;
    paint();
}

void BoxView::buttonRelease(int x, int y) {
    // A button answers when the mouse is let go over the button it went down on.
    const int released = buttonAt(x, y);
    if (pressed_ >= 0 && released == pressed_) {
        answer_ = buttons_[static_cast<size_t>(released)].answer;
    }
    pressed_ = -1;
    paint();
}

void BoxView::key(xcb_keysym_t keysym) {
    const auto count = static_cast<int>(buttons_.size());
    switch (keysym) {
        case kReturn:
        case kEnter:
        case kSpace:
            answer_ = buttons_[static_cast<size_t>(focus_)].answer;
            return;
        case kEscape:
            closeRequested();
            return;
        case kTab:
        case kRight:
            focus_ = (focus_ + 1) % count;
            break;
        case kLeftTab:
        case kLeft:
            focus_ = (focus_ + count - 1) % count;
            break;
        default:
            for (const BoxButton& button : buttons_) {
                const char letter = mnemonicOf(button.text);
                if (letter != 0 && keysym == static_cast<xcb_keysym_t>(letter)) {
                    answer_ = button.answer;
                    return;
                }
            }
            return;
    }
    paint();
}

void BoxView::closeRequested() {
    const int16_t answer = boxCloseAnswer(record_->style);
    if (answer != 0) answer_ = answer;
}

}  // namespace brisk::platform::x11
