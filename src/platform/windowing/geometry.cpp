// Window places and sizes, and the screen.
#include <algorithm>

#include "platform/system.h"
#include "platform/windowing/focus.h"
#include "platform/windowing/window_table.h"

using namespace brisk::platform::windowing;

namespace {

// The show command that shows a window without activating it.
constexpr int16_t kShowWithoutActivating = 8;

void placeInZOrder(const Window& window, HWND insertAfter) {
    auto& siblings = siblingsOf(window);
    std::erase(siblings, window.handle);
    auto at = std::find(siblings.begin(), siblings.end(), insertAfter);
    // After 0 (or after a window that is no sibling) is the top.
    siblings.insert(at == siblings.end() ? siblings.begin() : at + 1, window.handle);
}

}  // namespace

void GetWindowRect(HWND handle, RECT* rect) {
    brisk::platform::ensureStarted();
    if (rect == nullptr) return;
    const Window* window = findWindow(handle);
    if (window == nullptr) {
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    const POINT origin = clientOrigin(handle);
    *rect = RECT{origin.x, origin.y, static_cast<int16_t>(origin.x + window->width),
                 static_cast<int16_t>(origin.y + window->height)};
}

void GetClientRect(HWND handle, RECT* rect) {
    brisk::platform::ensureStarted();
    if (rect == nullptr) return;
    const Window* window = findWindow(handle);
    *rect = window == nullptr ? RECT{0, 0, 0, 0} : RECT{0, 0, window->width, window->height};
}

BOOL SetWindowPos(HWND handle, HWND insertAfter, int16_t x, int16_t y, int16_t cx, int16_t cy,
                  UINT flags) {
    brisk::platform::ensureStarted();
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    const bool moved = (flags & SWP_NOMOVE) == 0 && (window->x != x || window->y != y);
    if (moved) {
        window->x = x;
        window->y = y;
    }
    cx = std::max<int16_t>(cx, 0);
    cy = std::max<int16_t>(cy, 0);
    const bool sized = (flags & SWP_NOSIZE) == 0 && (window->width != cx || window->height != cy);
    if (sized) {
        window->width = cx;
        window->height = cy;
    }
    if ((flags & SWP_NOZORDER) == 0) placeInZOrder(*window, insertAfter);
    if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(handle, kShowWithoutActivating);
    if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(handle, SW_HIDE);
    window = findWindow(handle);
    if (window == nullptr) return TRUE;
    if (moved) {
        SendMessage(handle, WM_MOVE, 0,
                    MAKELPARAM(static_cast<WORD>(window->x), static_cast<WORD>(window->y)));
    }
    window = findWindow(handle);
    if (sized && window != nullptr) {
        SendMessage(
            handle, WM_SIZE, 0,
            MAKELPARAM(static_cast<WORD>(window->width), static_cast<WORD>(window->height)));
    }
    window = findWindow(handle);
    if (window == nullptr) return TRUE;
    if ((flags & SWP_NOACTIVATE) == 0 && !window->isChild() && window->visibleBit() &&
        window->enabledBit()) {
        activate(handle);
    }
    notifyChanged(handle);
    return TRUE;
}

void MoveWindow(HWND handle, int16_t x, int16_t y, int16_t width, int16_t height,
                BOOL /*repaint: nothing is painted*/) {
    SetWindowPos(handle, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int16_t GetSystemMetrics(int16_t index) {
    brisk::platform::ensureStarted();
    switch (index) {
        case SM_CXSCREEN:
            return brisk::platformConfig().screenWidth;
        case SM_CYSCREEN:
            return brisk::platformConfig().screenHeight;
        default:
            return 0;
    }
}
