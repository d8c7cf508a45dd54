// The window procedure of dialogs: the dialog procedure first, default dialog handling for
// what it returns FALSE for.
#include "platform/windowing/controls.h"
#include "platform/windowing/dialog_manager.h"
#include "platform/windowing/focus.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {
namespace {

LRESULT defaultDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE: {
            // Closing a dialog is pressing its Cancel button, unless that is disabled.
            const HWND cancel = GetDlgItem(dialog, IDCANCEL);
            if (cancel == 0 || IsWindowEnabled(cancel)) {
                PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(IDCANCEL),
                            MAKELPARAM(cancel, BN_CLICKED));
            }
            return 0;
        }
        case WM_ACTIVATE:
            if (wParam == 0) {
                const HWND focus = focusWindow();
                if (focus != dialog && isWithin(focus, dialog))
                    dialogState(dialog)->savedFocus = focus;
            }
            return DefWindowProc(dialog, message, wParam, lParam);
        case WM_SETFOCUS: {
            // The focus goes on to the control that had it last, or to the first tab stop.
            const HWND saved = dialogState(dialog)->savedFocus;
            const HWND target = isWithin(saved, dialog) && saved != dialog && isEnabledChain(saved)
                                    ? saved
                                    : firstTabStop(dialog);
            if (target != 0) changeFocus(target);
            return 0;
        }
        case WM_COMMAND:
            return 0;
        default:
            return DefWindowProc(dialog, message, wParam, lParam);
    }
}

}  // namespace

LRESULT dialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const DialogState* state = dialogState(dialog);
    if (state == nullptr) return 0;
    if (state->proc != nullptr) {
        const BOOL handled = state->proc(dialog, message, wParam, lParam);
        if (handled != FALSE) return handled;
        if (dialogState(dialog) == nullptr) return 0;
    }
    return defaultDialogHandling(dialog, message, wParam, lParam);
}

}  // namespace brisk::platform::windowing
