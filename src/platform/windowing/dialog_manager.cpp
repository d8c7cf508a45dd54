#include "platform/windowing/dialog_manager.h"

#include <algorithm>

#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {
namespace {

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

}  // namespace brisk::platform::windowing
