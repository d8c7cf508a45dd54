#include "library/core/reporting.h"

namespace brisk {

void centerWindow(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    const int16_t width = static_cast<int16_t>(rect.right - rect.left);
    const int16_t height = static_cast<int16_t>(rect.bottom - rect.top);
    // 16-bit signed arithmetic, truncating toward zero: a window larger than the screen
    // goes to a negative place.
    const int16_t x =
        static_cast<int16_t>(static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    const int16_t y =
        static_cast<int16_t>(static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN) - height) / 3);
    SetWindowPos(window, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace brisk
