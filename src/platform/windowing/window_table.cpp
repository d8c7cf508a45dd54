#include "platform/windowing/window_table.h"

#include <algorithm>
#include <unordered_map>

#include "platform/system.h"

namespace brisk::platform::windowing {
namespace {

// Handles are handed out in rising order and wrap, so that a handle is not used again soon
// after its window is gone. 0 is none and HWND_BROADCAST is never a window.
constexpr HWND kFirstHandle = 0x0100;
constexpr HWND kLastHandle = 0xFFFE;

struct Table {
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> byCreation;
    std::vector<HWND> zOrder;
    HWND nextHandle = kFirstHandle;
};

Table& table() {
    static Table theTable;
    return theTable;
}

// The window a child sits in; none for a top-level window.
Window* parentOf(const Window& window) {
    return window.isChild() ? findWindow(window.parent) : nullptr;
}

// Whether the window exists and it and every window it sits in hold `bit`.
bool wholeChainHolds(HWND handle, bool (Window::*bit)() const) {
    Window* window = findWindow(handle);
    if (window == nullptr) return false;
    for (; window != nullptr; window = parentOf(*window)) {
        if (!(window->*bit)()) return false;
    }
    return true;
}

void erase(std::vector<HWND>& list, HWND handle) {
    list.erase(std::remove(list.begin(), list.end(), handle), list.end());
}

}  // namespace

Window* findWindow(HWND handle) {
    auto& windows = table().windows;
    const auto it = windows.find(handle);
    return it == windows.end() ? nullptr : it->second.get();
}

HWND addWindow(std::unique_ptr<Window> window) {
    Table& t = table();
    constexpr size_t kHandleCount = kLastHandle - kFirstHandle + 1;
    if (t.windows.size() >= kHandleCount) return 0;
    HWND handle = t.nextHandle;
    while (t.windows.count(handle) != 0) handle = handle == kLastHandle ? kFirstHandle : handle + 1;
    t.nextHandle = handle == kLastHandle ? kFirstHandle : handle + 1;

    window->handle = handle;
    if (window->isChild()) {
        findWindow(window->parent)->children.push_back(handle);
    } else {
        t.byCreation.push_back(handle);
        t.zOrder.insert(t.zOrder.begin(), handle);
    }
    t.windows.emplace(handle, std::move(window));
    return handle;
}

void removeWindow(HWND handle) {
    Table& t = table();
    Window* window = findWindow(handle);
    if (window == nullptr) return;
    if (window->isChild()) {
        if (Window* parent = findWindow(window->parent)) erase(parent->children, handle);
    } else {
        erase(t.byCreation, handle);
        erase(t.zOrder, handle);
    }
    t.windows.erase(handle);
}

const std::vector<HWND>& topLevelByCreation() { return table().byCreation; }
std::vector<HWND>& topLevelZOrder() { return table().zOrder; }

std::vector<HWND>& siblingsOf(const Window& window) {
    if (window.isChild()) return findWindow(window.parent)->children;
    return table().zOrder;
}

HWND topLevelOf(HWND handle) {
    Window* window = findWindow(handle);
    while (window != nullptr && window->isChild()) window = findWindow(window->parent);
    return window == nullptr ? 0 : window->handle;
}

bool isWithin(HWND handle, HWND ancestor) {
    for (Window* window = findWindow(handle); window != nullptr; window = parentOf(*window)) {
        if (window->handle == ancestor) return true;
    }
    return false;
}

bool isShown(HWND handle) { return wholeChainHolds(handle, &Window::visibleBit); }

bool isEnabledChain(HWND handle) { return wholeChainHolds(handle, &Window::enabledBit); }

POINT clientOrigin(HWND handle) {
    int32_t x = 0, y = 0;
    for (Window* window = findWindow(handle); window != nullptr; window = parentOf(*window)) {
        x += window->x;
        y += window->y;
    }
    return POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

void notifyChanged(HWND handle) { desktop().windowChanged(handle); }

void resetWindowTable() {
    Table& t = table();
    t.windows.clear();
    t.byCreation.clear();
    t.zOrder.clear();
    t.nextHandle = kFirstHandle;
}

}  // namespace brisk::platform::windowing
