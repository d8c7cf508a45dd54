// Window texts, asked for and set through WM_SETTEXT and WM_GETTEXT as programs expect.
#include "platform/system.h"

void SetWindowText(HWND window, const char* text) {
    brisk::platform::ensureStarted();
    SendMessage(window, WM_SETTEXT, 0, FarPointer(text == nullptr ? "" : text));
}

int16_t GetWindowText(HWND window, char* buffer, int16_t size) {
    brisk::platform::ensureStarted();
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    return static_cast<int16_t>(
        SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(size), FarPointer(buffer)));
}

int16_t GetWindowTextLength(HWND window) {
    brisk::platform::ensureStarted();
    return static_cast<int16_t>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
}
