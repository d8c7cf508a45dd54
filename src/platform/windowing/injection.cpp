// Input as a user gives it, put into the input queue.
#include "platform/system.h"
#include "platform/windowing/controls.h"
#include "platform/windowing/input_queue.h"
#include "platform/windowing/window_table.h"

using namespace brisk::platform::windowing;

namespace {

// Key lParam: a repeat count of 1; bit 29 Alt held; bits 30 and 31 for a key going up.
constexpr LPARAM kKeyDownBits = 0x00000001;
constexpr LPARAM kKeyUpBits = static_cast<LPARAM>(0xC0000001);
constexpr LPARAM kAltBit = 0x20000000;
// Mouse wParam: the buttons held.
constexpr WPARAM kLeftButtonHeld = 0x0001;
constexpr WPARAM kRightButtonHeld = 0x0002;

void queueKey(InputEvent::Target target, HWND window, WPARAM virtualKey, bool alt) {
    const UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    const UINT up = alt ? WM_SYSKEYUP : WM_KEYUP;
    const LPARAM altBit = alt ? kAltBit : 0;
    queueInput({target, window, down, virtualKey, kKeyDownBits | altBit, POINT{0, 0}});
    queueInput({target, window, up, virtualKey, kKeyUpBits | altBit, POINT{0, 0}});
}

void queueMouse(HWND window, UINT message, WPARAM buttons, POINT point) {
    queueInput({InputEvent::Target::Point, window, message, buttons, 0, point});
}

}  // namespace

namespace brisk {

void injectKey(WPARAM virtualKey, bool alt) {
    platform::ensureStarted();
    queueKey(InputEvent::Target::Focus, 0, virtualKey, alt);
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
    const POINT point{
        static_cast<int16_t>(window->width / 2),
        static_cast<int16_t>((line - window->list.top) * kLineHeight + kLineHeight / 2)};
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

void injectMove(HWND window, int16_t x, int16_t y) {
    platform::ensureStarted();
    // Dragging by the caption is the system's move command, which the window can refuse.
    queueInput({InputEvent::Target::Window, window, WM_SYSCOMMAND, SC_MOVE,
                MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)), POINT{0, 0}});
}

void injectListKey(HWND list, WPARAM virtualKey) {
    platform::ensureStarted();
    queueKey(InputEvent::Target::Window, list, virtualKey, false);
}

}  // namespace brisk
