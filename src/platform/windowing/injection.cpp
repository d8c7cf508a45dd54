// Input as a user gives it, put into the input queue.
#include "platform/system.h"
#include "platform/windowing/controls.h"
#include "platform/windowing/input_queue.h"
#include "platform/windowing/user_input.h"
#include "platform/windowing/window_table.h"

using namespace brisk::platform::windowing;

namespace {

// Key lParam: a repeat count of 1; bit 29 Alt held; bits 30 and 31 for a key going up.
constexpr LPARAM kKeyDownBits = 0x00000001;
constexpr LPARAM kKeyUpBits = static_cast<LPARAM>(0xC0000001);
constexpr LPARAM kAltBit = 0x20000000;

void queueKey(InputEvent::Target target, HWND window, WPARAM virtualKey, bool down, bool alt) {
    const UINT message =
        alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    const LPARAM bits = (down ? kKeyDownBits : kKeyUpBits) | (alt ? kAltBit : 0);
    queueInput({target, window, message, virtualKey, bits, POINT{0, 0}});
}

void queueStroke(InputEvent::Target target, HWND window, WPARAM virtualKey, bool alt) {
    queueKey(target, window, virtualKey, true, alt);
    queueKey(target, window, virtualKey, false, alt);
}

}  // namespace

namespace brisk::platform::windowing {

void queueKeyToFocus(WPARAM virtualKey, bool down, bool alt) {
    queueKey(InputEvent::Target::Focus, 0, virtualKey, down, alt);
}

void queueKeyToWindow(HWND window, WPARAM virtualKey, bool down, bool alt) {
    queueKey(InputEvent::Target::Window, window, virtualKey, down, alt);
}

void queueMouse(HWND window, UINT message, WPARAM buttons, POINT point) {
    queueInput({InputEvent::Target::Point, window, message, buttons, 0, point});
}

void queueMove(HWND window, int16_t x, int16_t y) {
    queueInput({InputEvent::Target::Window, window, WM_SYSCOMMAND, SC_MOVE,
                MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)), POINT{0, 0}});
}

void queueActivation(HWND topLevel) {
    queueInput({InputEvent::Target::Activation, topLevel, 0, 0, 0, POINT{0, 0}});
}

}  // namespace brisk::platform::windowing

namespace brisk {

void injectKey(WPARAM virtualKey, bool alt) {
    platform::ensureStarted();
    queueStroke(InputEvent::Target::Focus, 0, virtualKey, alt);
}

void injectClick(HWND button) {
    platform::ensureStarted();
    const Window* window = findWindow(button);
    if (window == nullptr) return;
    const POINT centre{static_cast<int16_t>(window->width / 2),
                       static_cast<int16_t>(window->height / 2)};
    queueMouse(button, WM_LBUTTONDOWN, kLeftButtonHeld, centre);
    queueMouse(button, WM_LBUTTONUP, 0, centre);
}

void injectListDoubleClick(HWND list, int16_t line) {
    platform::ensureStarted();
    Window* window = findWindow(list);
    if (window == nullptr || line < 0 || line >= static_cast<int32_t>(window->list.lines.size())) {
        return;
    }
    // The user scrolls the line into view, then double-clicks it.
    scrollIntoView(*window, line);
    const POINT point = linePoint(*window, line);
    queueMouse(list, WM_LBUTTONDOWN, kLeftButtonHeld, point);
    queueMouse(list, WM_LBUTTONUP, 0, point);
    queueMouse(list, WM_LBUTTONDBLCLK, kLeftButtonHeld, point);
    queueMouse(list, WM_LBUTTONUP, 0, point);
}

void injectRightButton(HWND window, int16_t x, int16_t y) {
    platform::ensureStarted();
    queueMouse(window, WM_RBUTTONDOWN, kRightButtonHeld, POINT{x, y});
    queueMouse(window, WM_RBUTTONUP, 0, POINT{x, y});
}

void injectMouse(HWND window, UINT message, WPARAM wParam, int16_t x, int16_t y) {
    platform::ensureStarted();
    queueMouse(window, message, wParam, POINT{x, y});
}

void injectMove(HWND window, int16_t x, int16_t y) {
    platform::ensureStarted();
    // Dragging by the caption is the system's move command, which the window can refuse.
    queueMove(window, x, y);
}

void injectListKey(HWND list, WPARAM virtualKey) {
    platform::ensureStarted();
    queueStroke(InputEvent::Target::Window, list, virtualKey, false);
}

}  // namespace brisk
