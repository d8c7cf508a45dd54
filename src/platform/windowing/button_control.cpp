// The push button: pressed by the mouse or by the space bar, it tells its parent
// BN_CLICKED when released.
#include "platform/windowing/controls.h"
#include "platform/windowing/focus.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {
namespace {

void clicked(const Window& button) {
    SendMessage(button.parent, WM_COMMAND, static_cast<WPARAM>(button.id),
                MAKELPARAM(button.handle, BN_CLICKED));
}

// Held down or let go: drawn at once.
void setPressed(Window& button, bool pressed) {
    if (button.buttonPressed == pressed) return;
    button.buttonPressed = pressed;
    notifyChanged(button.handle);
}

bool inside(const Window& button, LPARAM point) {
    const auto x = static_cast<int16_t>(LOWORD(point));
    const auto y = static_cast<int16_t>(HIWORD(point));
    return x >= 0 && y >= 0 && x < button.width && y < button.height;
}

}  // namespace

LRESULT buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* button = findWindow(window);
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SetFocus(window);
            SetCapture(window);
            if ((button = findWindow(window)) != nullptr) setPressed(*button, true);
            return 0;
        case WM_LBUTTONUP:
            if (!button->buttonPressed) return 0;
            setPressed(*button, false);
            if (captureWindow() == window) ReleaseCapture();
            if (inside(*button, lParam)) clicked(*button);
            return 0;
        case WM_KEYDOWN:
            if (wParam != VK_SPACE) break;
            setPressed(*button, true);
            return 0;
        case WM_KEYUP:
            if (wParam != VK_SPACE || !button->buttonPressed) break;
            setPressed(*button, false);
            clicked(*button);
            return 0;
        case WM_KILLFOCUS:
            // Losing the focus while held down lets the button go without a click.
            setPressed(*button, false);
            break;
        default:
            break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace brisk::platform::windowing
