#include "platform/windowing/dialog_manager.h"

#include <algorithm>

#include "platform/windowing/names.h"
#include "platform/windowing/window_classes.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {
namespace {

constexpr DWORD kButtonTypeMask = 0x000F;

bool isTabStop(HWND control) {
    const Window* window = findWindow(control);
    return window != nullptr && (window->style & WS_TABSTOP) != 0 && window->visibleBit() &&
           window->enabledBit();
}

}  // namespace

DialogState* dialogState(HWND dialog) {
    Window* window = findWindow(dialog);
    return window == nullptr ? nullptr : window->dialog.get();
}

HWND firstTabStop(HWND dialog) {
    const Window* window = findWindow(dialog);
    if (window == nullptr) return 0;
    const auto it = std::find_if(window->children.begin(), window->children.end(), isTabStop);
    return it == window->children.end() ? 0 : *it;
}

HWND nextTabStop(HWND dialog, HWND from) {
    const Window* window = findWindow(dialog);
    if (window == nullptr) return 0;
    const auto& children = window->children;
    const auto at = std::find(children.begin(), children.end(), from);
    if (at == children.end()) return firstTabStop(dialog);
    const auto after = std::find_if(at + 1, children.end(), isTabStop);
    if (after != children.end()) return *after;
    return firstTabStop(dialog);
}

bool isPushButton(const Window& window) {
    if (!sameNameIgnoringCase(window.windowClass->name, "button")) return false;
    const DWORD type = window.style & kButtonTypeMask;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

int16_t firstDefaultId(HWND dialog) {
    for (const HWND child : findWindow(dialog)->children) {
        const Window* control = findWindow(child);
        if (isPushButton(*control) && (control->style & kButtonTypeMask) == BS_DEFPUSHBUTTON) {
            return control->id;
        }
    }
    return IDOK;
}

void moveDefaultWithFocus(HWND control) {
    const Window* focus = findWindow(control);
    if (focus == nullptr || !focus->isChild()) return;
    const DialogState* state = dialogState(focus->parent);
    if (state == nullptr) return;
    const int16_t id = isPushButton(*focus) ? focus->id : state->defaultId;
    for (const HWND child : findWindow(focus->parent)->children) {
        Window* button = findWindow(child);
        if (!isPushButton(*button)) continue;
        const DWORD type = button->id == id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if ((button->style & kButtonTypeMask) == type) continue;
        button->style = (button->style & ~kButtonTypeMask) | type;
        notifyChanged(child);
    }
}

}  // namespace brisk::platform::windowing
