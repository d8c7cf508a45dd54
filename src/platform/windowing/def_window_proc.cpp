// What a window does with a message its procedure leaves to the system.
#include <algorithm>
#include <cstring>

#include "platform/system.h"
#include "platform/windowing/focus.h"
#include "platform/windowing/window_table.h"

using namespace brisk::platform::windowing;

namespace {

LRESULT setText(Window& window, LPARAM lParam) {
    const char* text = static_cast<const char*>(FarPointerAddress(lParam));
    if (text == nullptr && lParam != 0) return FALSE;
    window.text = text == nullptr ? "" : text;
    notifyChanged(window.handle);
    return TRUE;
}

LRESULT copyText(const Window& window, WPARAM size, LPARAM lParam) {
    char* buffer = static_cast<char*>(FarPointerAddress(lParam));
    if (buffer == nullptr || size == 0) return 0;
    const size_t length = std::min<size_t>(window.text.size(), size - 1u);
    std::memcpy(buffer, window.text.data(), length);
    buffer[length] = '\0';
    return static_cast<LRESULT>(length);
}

LRESULT systemCommand(HWND window, WPARAM command, LPARAM lParam) {
    switch (command & 0xFFF0) {
        case SC_CLOSE:
            SendMessage(window, WM_CLOSE, 0, 0);
            break;
        case SC_MOVE:
            SetWindowPos(window, 0, static_cast<int16_t>(LOWORD(lParam)),
                         static_cast<int16_t>(HIWORD(lParam)), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    brisk::platform::ensureStarted();
    Window* target = findWindow(window);
    if (target == nullptr) return 0;
    switch (message) {
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4) SendMessage(topLevelOf(window), WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_SYSCOMMAND:
            return systemCommand(window, wParam, lParam);
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SETTEXT:
            return setText(*target, lParam);
        case WM_GETTEXT:
            return copyText(*target, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(target->text.size());
        case WM_ACTIVATE:
            if (wParam != 0 && !isWithin(focusWindow(), window)) changeFocus(window);
            return 0;
        case WM_VKEYTOITEM:
            return -1;
        case WM_MOUSEWHEEL:
            // A child that does not scroll leaves the wheel to its parent, at the same point.
            if (!target->isChild()) return 0;
            return SendMessage(
                target->parent, WM_MOUSEWHEEL, wParam,
                MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(LOWORD(lParam)) + target->x),
                           static_cast<WORD>(static_cast<int16_t>(HIWORD(lParam)) + target->y)));
        default:
            return 0;
    }
}
