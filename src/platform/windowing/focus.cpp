#include "platform/windowing/focus.h"

#include <algorithm>

#include "platform/system.h"
#include "platform/windowing/dialog_manager.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {
namespace {

// WM_ACTIVATE wParam
constexpr WPARAM kInactive = 0;
constexpr WPARAM kActive = 1;

struct Input {
    HWND active = 0;
    HWND focus = 0;
    HWND capture = 0;
};

Input& input() {
    static Input theInput;
    return theInput;
}

void raise(HWND topLevel) {
    auto& zOrder = topLevelZOrder();
    const auto it = std::find(zOrder.begin(), zOrder.end(), topLevel);
    if (it != zOrder.end()) std::rotate(zOrder.begin(), it, it + 1);
}

// A control draws the focus (its rectangle, a list's caret): a desktop that draws hears of it.
void focusLookChanged(HWND control) {
    const Window* window = findWindow(control);
    if (window != nullptr && window->isChild()) notifyChanged(control);
}

bool canTakeActivation(HWND candidate, HWND leaving) {
    const Window* window = findWindow(candidate);
    return window != nullptr && candidate != leaving && !window->isChild() && !window->destroying &&
           window->visibleBit() && window->enabledBit();
}

}  // namespace

HWND activeWindow() { return input().active; }
HWND focusWindow() { return input().focus; }
HWND captureWindow() { return input().capture; }

void activate(HWND topLevel) {
    Input& in = input();
    if (topLevel == in.active) return;
    const HWND previous = in.active;
    in.active = topLevel;
    if (topLevel != 0) raise(topLevel);
    if (findWindow(previous) != nullptr) {
        SendMessage(previous, WM_ACTIVATE, kInactive, MAKELPARAM(topLevel, 0));
        if (in.focus != 0 && isWithin(in.focus, previous)) changeFocus(0);
    }
    if (topLevel != 0 && in.active == topLevel && findWindow(topLevel) != nullptr) {
        SendMessage(topLevel, WM_ACTIVATE, kActive, MAKELPARAM(previous, 0));
    }
}

HWND changeFocus(HWND window) {
    Input& in = input();
    const HWND previous = in.focus;
    if (previous == window) return previous;
    in.focus = window;
    if (findWindow(previous) != nullptr) {
        SendMessage(previous, WM_KILLFOCUS, window, 0);
        focusLookChanged(previous);
    }
    if (window != 0 && in.focus == window && findWindow(window) != nullptr) {
        moveDefaultWithFocus(window);
        SendMessage(window, WM_SETFOCUS, previous, 0);
        focusLookChanged(window);
    }
    return previous;
}

void giveUpInput(HWND window) {
    Input& in = input();
    const Window* leaving = findWindow(window);
    if (leaving == nullptr) return;
    if (in.active == window) {
        if (canTakeActivation(leaving->owner, window)) {
            activate(leaving->owner);
        } else {
            const auto& zOrder = topLevelZOrder();
            const auto next = std::find_if(zOrder.begin(), zOrder.end(),
                                           [&](HWND c) { return canTakeActivation(c, window); });
            activate(next == zOrder.end() ? 0 : *next);
        }
    }
    if (in.focus != 0 && isWithin(in.focus, window)) {
        const Window* parent = leaving->isChild() ? findWindow(leaving->parent) : nullptr;
        changeFocus(parent != nullptr && !parent->destroying ? parent->handle : 0);
    }
    if (in.capture != 0 && isWithin(in.capture, window)) in.capture = 0;
}

void forgetWindow(HWND window) {
    Input& in = input();
    if (in.active == window) in.active = 0;
    if (in.focus == window) in.focus = 0;
    if (in.capture == window) in.capture = 0;
}

void resetFocus() { input() = Input{}; }

}  // namespace brisk::platform::windowing

using namespace brisk::platform::windowing;

HWND SetFocus(HWND window) {
    brisk::platform::ensureStarted();
    const HWND previous = focusWindow();
    if (window != 0) {
        if (findWindow(window) == nullptr) return 0;
        const HWND topLevel = topLevelOf(window);
        if (topLevel != activeWindow()) activate(topLevel);
        if (findWindow(window) == nullptr) return previous;
    }
    changeFocus(window);
    return previous;
}

HWND GetFocus() {
    brisk::platform::ensureStarted();
    return focusWindow();
}

HWND SetCapture(HWND window) {
    brisk::platform::ensureStarted();
    Input& in = input();
    const HWND previous = in.capture;
    if (findWindow(window) != nullptr) in.capture = window;
    return previous;
}

void ReleaseCapture() {
    brisk::platform::ensureStarted();
    input().capture = 0;
}

HWND GetCapture() {
    brisk::platform::ensureStarted();
    return captureWindow();
}
