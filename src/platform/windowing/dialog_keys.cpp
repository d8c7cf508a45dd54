// Dialog keyboard handling: Enter, Escape and Tab in a dialog.
#include "platform/system.h"
#include "platform/windowing/dialog_manager.h"
#include "platform/windowing/focus.h"
#include "platform/windowing/window_table.h"

using namespace brisk::platform::windowing;

namespace {

void press(HWND dialog, int16_t id) {
    const HWND button = GetDlgItem(dialog, id);
    if (button != 0 && !IsWindowEnabled(button)) return;
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(button, BN_CLICKED));
}

void pressEnter(HWND dialog) {
    const Window* focus = findWindow(focusWindow());
    const bool onButton =
        focus != nullptr && focus->isChild() && focus->parent == dialog && isPushButton(*focus);
    press(dialog, onButton ? focus->id : dialogState(dialog)->defaultId);
}

}  // namespace

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    brisk::platform::ensureStarted();
    if (msg == nullptr || findWindow(dialog) == nullptr || !isWithin(msg->hwnd, dialog)) {
        return FALSE;
    }
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
            case VK_RETURN:
                pressEnter(dialog);
                return TRUE;
            case VK_ESCAPE:
                press(dialog, IDCANCEL);
                return TRUE;
            case VK_TAB: {
                const HWND next = nextTabStop(dialog, focusWindow());
                if (next != 0) SetFocus(next);
                return TRUE;
            }
            default:
                break;
        }
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
