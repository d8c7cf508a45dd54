// Building dialogs from their templates; modal and modeless dialogs and their end.
#include <string>

#include "platform/faults.h"
#include "platform/system.h"
#include "platform/windowing/dialog_manager.h"
#include "platform/windowing/modal_loop.h"
#include "platform/windowing/names.h"
#include "platform/windowing/resource_registry.h"
#include "platform/windowing/window_life.h"
#include "platform/windowing/window_table.h"

using namespace brisk::platform::windowing;

namespace {

// One dialog unit is 2 pixels either way (a quarter of the System font's 8-pixel width, an
// eighth of its 16-pixel height).
constexpr int16_t kPixelsPerUnit = 2;

int16_t pixels(int16_t units) { return static_cast<int16_t>(units * kPixelsPerUnit); }

bool addControl(HWND dialog, HINSTANCE instance, const DialogControl& control) {
    const WindowClass* windowClass = findClass(control.className);
    if (windowClass == nullptr) return false;
    // An SS_ICON text may be an integer resource name; keep it as "#<number>".
    const std::string text = control.text == nullptr ? "" : resourceName(control.text);
    NewWindow request;
    request.windowClass = windowClass;
    request.title = text.c_str();
    request.style = control.style | WS_CHILD;
    request.x = pixels(control.x);
    request.y = pixels(control.y);
    request.width = pixels(control.width);
    request.height = pixels(control.height);
    request.parent = dialog;
    request.id = control.id;
    request.instance = instance;
    return createWindow(std::move(request)) != 0;
}

void enableOwnerAgain(DialogState& state) {
    const HWND owner = state.disabledOwner;
    state.disabledOwner = 0;
    if (findWindow(owner) != nullptr) EnableWindow(owner, TRUE);
}

// Makes the dialog and its controls, runs WM_INITDIALOG and shows the dialog when its
// template says so. 0 when it cannot be made. `disabledOwner`: the window a modal dialog
// has disabled.
HWND makeDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc,
                HWND disabledOwner) {
    if (brisk::platform::shouldFail(brisk::Fault::CreateDialog)) return 0;
    const std::optional<FoundTemplate> found = findDialogTemplate(instance, templateName);
    if (!found || (owner != 0 && findWindow(owner) == nullptr)) return 0;
    const DialogTemplate* tmpl = found->dialog;

    const bool child = (tmpl->style & WS_CHILD) != 0;
    const POINT origin = child || owner == 0 ? POINT{0, 0} : clientOrigin(owner);
    NewWindow request;
    request.windowClass = findClass(kDialogClassName);
    request.title = tmpl->caption;
    request.style = tmpl->style & ~WS_VISIBLE;
    request.x = static_cast<int16_t>(origin.x + pixels(tmpl->x));
    request.y = static_cast<int16_t>(origin.y + pixels(tmpl->y));
    request.width = pixels(tmpl->width);
    request.height = pixels(tmpl->height);
    request.parent = owner;
    request.instance = instance;
    request.dialog = std::make_unique<DialogState>();
    request.dialog->templateName = found->name;
    request.dialog->disabledOwner = disabledOwner;
    const HWND dialog = createWindow(std::move(request));
    if (dialog == 0) return 0;

    for (int16_t i = 0; i < tmpl->controlCount; ++i) {
        if (!addControl(dialog, instance, tmpl->controls[i])) {
            DestroyWindow(dialog);
            return 0;
        }
    }
    DialogState* state = dialogState(dialog);
    state->defaultId = firstDefaultId(dialog);
    state->proc = proc;

    const HWND first = firstTabStop(dialog);
    const LRESULT setsFocus = SendMessage(dialog, WM_INITDIALOG, first, 0);
    if (findWindow(dialog) == nullptr) return 0;
    if (setsFocus != FALSE && findWindow(first) != nullptr) SetFocus(first);
    if ((tmpl->style & WS_VISIBLE) != 0 && dialogState(dialog) != nullptr &&
        !dialogState(dialog)->ended) {
        ShowWindow(dialog, SW_SHOWNORMAL);
    }
    return findWindow(dialog) == nullptr ? 0 : dialog;
}

}  // namespace

int16_t DialogBox(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc) {
    brisk::platform::ensureStarted();
    if (owner != 0 && findWindow(owner) == nullptr) return -1;
    const HWND ownerTop = topLevelOf(owner);
    const bool disablesOwner = ownerTop != 0 && IsWindowEnabled(ownerTop);
    if (disablesOwner) EnableWindow(ownerTop, FALSE);

    const HWND dialog =
        makeDialog(instance, templateName, owner, proc, disablesOwner ? ownerTop : 0);
    int16_t result = -1;
    if (dialog != 0) {
        // A modal dialog is shown whether or not its template says WS_VISIBLE.
        if (!dialogState(dialog)->ended && !IsWindowVisible(dialog)) {
            ShowWindow(dialog, SW_SHOWNORMAL);
        }
        ModalLoop loop(dialog);
        while (dialogState(dialog) != nullptr && !dialogState(dialog)->ended) loop.pass();
        const DialogState* state = dialogState(dialog);
        result = state == nullptr ? 0 : state->result;
        DestroyWindow(dialog);
        loop.finish();
    }
    // Ended by EndDialog, the owner is enabled already; not when the dialog just went away.
    if (disablesOwner && findWindow(ownerTop) != nullptr && !IsWindowEnabled(ownerTop)) {
        EnableWindow(ownerTop, TRUE);
    }
    return result;
}

HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc) {
    brisk::platform::ensureStarted();
    return makeDialog(instance, templateName, owner, proc, 0);
}

void EndDialog(HWND dialog, int16_t result) {
    brisk::platform::ensureStarted();
    DialogState* state = dialogState(dialog);
    if (state == nullptr) return;
    state->ended = true;
    state->result = result;
    // The owner is enabled before the dialog is hidden, so that it takes the activation.
    enableOwnerAgain(*state);
    ShowWindow(dialog, SW_HIDE);
}
