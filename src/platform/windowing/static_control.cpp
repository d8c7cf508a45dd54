// The static control: text (left, centred, right), a grey frame, or an icon.
#include "platform/windowing/controls.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {

LRESULT staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    constexpr DWORD kTypeMask = 0x000F;
    if (message == WM_CREATE) {
        // An icon static names its picture in its text, a resource of its module.
        Window* control = findWindow(window);
        if ((control->style & kTypeMask) == SS_ICON) {
            control->icon = LoadIcon(control->instance, control->text.c_str());
        }
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace brisk::platform::windowing
