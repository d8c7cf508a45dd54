// Showing, hiding, enabling and disabling windows.
#include "platform/system.h"
#include "platform/windowing/focus.h"
#include "platform/windowing/window_table.h"

using namespace brisk::platform::windowing;

BOOL ShowWindow(HWND handle, int16_t command) {
    brisk::platform::ensureStarted();
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    const bool wasVisible = window->visibleBit();
    const bool show = command != SW_HIDE;
    if (show != wasVisible) {
        SendMessage(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        window = findWindow(handle);
        if (window == nullptr) return wasVisible ? TRUE : FALSE;
        if (show) {
            window->style |= WS_VISIBLE;
        } else {
            window->style &= ~WS_VISIBLE;
            giveUpInput(handle);
        }
        notifyChanged(handle);
    }
    window = findWindow(handle);
    const bool activates = command == SW_SHOWNORMAL || command == SW_SHOW;
    if (window != nullptr && activates && !window->isChild() && window->enabledBit()) {
        activate(handle);
    }
    return wasVisible ? TRUE : FALSE;
}

void UpdateWindow(HWND handle) {
    brisk::platform::ensureStarted();
    if (findWindow(handle) != nullptr) notifyChanged(handle);
}

BOOL IsWindowVisible(HWND handle) {
    brisk::platform::ensureStarted();
    return isShown(handle) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND handle, BOOL enable) {
    brisk::platform::ensureStarted();
    Window* window = findWindow(handle);
    if (window == nullptr) return FALSE;
    const bool wasDisabled = !window->enabledBit();
    if (wasDisabled == (enable == FALSE)) return wasDisabled ? TRUE : FALSE;
    if (enable != FALSE) {
        window->style &= ~WS_DISABLED;
    } else {
        window->style |= WS_DISABLED;
        // A disabled window takes no keys: the focus leaves it.
        if (isWithin(focusWindow(), handle)) changeFocus(0);
    }
    SendMessage(handle, WM_ENABLE, enable != FALSE ? TRUE : FALSE, 0);
    notifyChanged(handle);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND handle) {
    brisk::platform::ensureStarted();
    const Window* window = findWindow(handle);
    return window != nullptr && window->enabledBit() ? TRUE : FALSE;
}
