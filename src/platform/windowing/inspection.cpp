// What a test or a front end can see of the windows: the window tree, texts, places, list
// lines, the cursor, the timers and the templates dialogs came from.
#include "platform/system.h"
#include "platform/windowing/timers.h"
#include "platform/windowing/window_classes.h"
#include "platform/windowing/window_table.h"

using namespace brisk::platform::windowing;

namespace brisk {

std::vector<HWND> topLevelWindows() {
    platform::ensureStarted();
    return topLevelByCreation();
}

std::vector<HWND> childWindows(HWND parent) {
    platform::ensureStarted();
    const Window* window = findWindow(parent);
    return window == nullptr ? std::vector<HWND>{} : window->children;
}

std::optional<WindowInfo> windowInfo(HWND handle) {
    platform::ensureStarted();
    const Window* window = findWindow(handle);
    if (window == nullptr) return std::nullopt;
    RECT rect;
    GetWindowRect(handle, &rect);
    return WindowInfo{handle,
                      window->isChild() ? window->parent : window->owner,
                      window->windowClass->name,
                      window->text,
                      window->style,
                      window->id,
                      rect,
                      isShown(handle),
                      window->enabledBit(),
                      window->icon,
                      window->windowClass->icon,
                      window->windowClass->cursor,
                      window->windowClass->background};
}

std::vector<std::string> listLines(HWND list) {
    platform::ensureStarted();
    const Window* window = findWindow(list);
    return window == nullptr ? std::vector<std::string>{} : window->list.lines;
}

std::optional<ListView> listView(HWND list) {
    platform::ensureStarted();
    const Window* window = findWindow(list);
    if (window == nullptr) return std::nullopt;
    const ListBoxState& state = window->list;
    return ListView{state.selection, state.caret, state.top, state.left};
}

LRESULT listHorizontalExtent(HWND list) {
    platform::ensureStarted();
    const Window* window = findWindow(list);
    return window == nullptr ? LB_ERR : window->list.horizontalExtent;
}

std::vector<TimerInfo> activeTimers() {
    platform::ensureStarted();
    return timerList();
}

std::string dialogTemplateName(HWND dialog) {
    platform::ensureStarted();
    const Window* window = findWindow(dialog);
    return window == nullptr || window->dialog == nullptr ? "" : window->dialog->templateName;
}

}  // namespace brisk
