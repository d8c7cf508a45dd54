// Dialog keyboard handling: Enter, Escape and Tab in a dialog.
#include "platform/system.h"
#include "platform/windowing/dialog_manager.h"
#include "platform/windowing/focus.h"
#include "platform/windowing/names.h"
#include "platform/windowing/window_classes.h"
#include "platform/windowing/window_table.h"

using namespace brisk::platform::windowing;

namespace {

constexpr DWORD kButtonTypeMask = 0x000F;

bool isPushButton(const Window& window) {
    if (!sameNameIgnoringCase(window.windowClass->name, "button")) return false;
    const DWORD type = window.style & kButtonTypeMask;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// The id Enter presses when the focus is not on a push button: the first default push
// button, else IDOK.
int16_t defaultId(HWND dialog) {
    for (const HWND child : findWindow(dialog)->children) {
        const Window* control = findWindow(child);
        if (isPushButton(*control) && (control->style & kButtonTypeMask) == BS_DEFPUSHBUTTON) {
            return control->id;
        }
    }
    return IDOK;
}

void press(HWND dialog, int16_t id) {
    const HWND button = GetDlgItem(dialog, id);
    if (button != 0 && !IsWindowEnabled(button)) return;
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(button, BN_CLICKED));
}

void pressEnter(HWND dialog) {
    const Window* focus = findWindow(focusWindow());
    const bool onButton =
        focus != nullptr && focus->isChild() && focus->parent == dialog && isPushButton(*focus);
    press(dialog, onButton ? focus->id : defaultId(dialog));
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
