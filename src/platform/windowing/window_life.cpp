#include "platform/windowing/window_life.h"

#include <vector>

#include "platform/faults.h"
#include "platform/system.h"
#include "platform/windowing/focus.h"
#include "platform/windowing/message_queue.h"
#include "platform/windowing/names.h"
#include "platform/windowing/timers.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {
namespace {

void placeByDefault(NewWindow& request) {
    if (request.x == CW_USEDEFAULT) request.x = request.y = 0;
    if (request.width == CW_USEDEFAULT) {
        request.width = static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN) * 3 / 4);
        request.height = static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN) * 3 / 4);
    }
}

}  // namespace

HWND createWindow(NewWindow request) {
    const bool child = (request.style & WS_CHILD) != 0;
    if (child ? findWindow(request.parent) == nullptr
              : request.parent != 0 && findWindow(request.parent) == nullptr) {
        return 0;
    }
    if (!child) placeByDefault(request);

    auto window = std::make_unique<Window>();
    window->windowClass = request.windowClass;
    window->proc = request.windowClass->proc;
    window->instance = request.instance;
    window->text = request.title == nullptr ? "" : request.title;
    // Shown only once WM_CREATE has run.
    window->style = request.style & ~WS_VISIBLE;
    if (child) {
        window->parent = request.parent;
        window->id = request.id;
    } else {
        window->owner = topLevelOf(request.parent);
    }
    window->x = request.x;
    window->y = request.y;
    window->width = request.width;
    window->height = request.height;
    window->dialog = std::move(request.dialog);

    const HWND handle = addWindow(std::move(window));
    if (handle == 0) return 0;
    const LRESULT created = SendMessage(handle, WM_CREATE, 0, request.createData);
    if (findWindow(handle) == nullptr) return 0;
    if (created == -1) {
        DestroyWindow(handle);
        return 0;
    }
    notifyChanged(handle);
    if ((request.style & WS_VISIBLE) != 0) ShowWindow(handle, SW_SHOWNORMAL);
    return findWindow(handle) == nullptr ? 0 : handle;
}

}  // namespace brisk::platform::windowing

using namespace brisk::platform::windowing;

HWND CreateWindow(const char* className, const char* title, DWORD style, int16_t x, int16_t y,
                  int16_t width, int16_t height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                  void* createParam) {
    brisk::platform::ensureStarted();
    if (brisk::platform::shouldFail(brisk::Fault::CreateWindow)) return 0;
    const WindowClass* windowClass = findClass(className);
    if (windowClass == nullptr) return 0;
    NewWindow request;
    request.windowClass = windowClass;
    request.title = title;
    request.style = style;
    request.x = x;
    request.y = y;
    request.width = width;
    request.height = height;
    request.parent = parent;
    request.id = static_cast<int16_t>(menuOrId);
    request.instance = instance;
    request.createData = FarPointer(createParam);
    return createWindow(std::move(request));
}

BOOL DestroyWindow(HWND handle) {
    brisk::platform::ensureStarted();
    Window* window = findWindow(handle);
    if (window == nullptr || window->destroying) return FALSE;
    window->destroying = true;

    if (!window->isChild()) {
        const std::vector<HWND> topLevel = topLevelByCreation();
        for (const HWND other : topLevel) {
            const Window* owned = findWindow(other);
            if (owned != nullptr && owned->owner == handle) DestroyWindow(other);
        }
    }
    // The window leaves the screen before it hears of its end.
    findWindow(handle)->style &= ~WS_VISIBLE;
    giveUpInput(handle);

    SendMessage(handle, WM_DESTROY, 0, 0);
    const std::vector<HWND> children = findWindow(handle)->children;
    for (const HWND child : children) DestroyWindow(child);
    SendMessage(handle, WM_NCDESTROY, 0, 0);

    killTimersOf(handle);
    dropMessagesFor(handle);
    forgetWindow(handle);
    removeWindow(handle);
    notifyChanged(handle);
    return TRUE;
}

HWND FindWindow(const char* className, const char* title) {
    brisk::platform::ensureStarted();
    for (const HWND handle : topLevelZOrder()) {
        const Window* window = findWindow(handle);
        if (className != nullptr) {
            const bool classMatches =
                isIntegerName(className)
                    ? window->windowClass->atom == integerName(className)
                    : sameNameIgnoringCase(window->windowClass->name, className);
            if (!classMatches) continue;
        }
        if (title != nullptr && window->text != title) continue;
        return handle;
    }
    return 0;
}

BOOL IsWindow(HWND window) {
    brisk::platform::ensureStarted();
    return findWindow(window) != nullptr ? TRUE : FALSE;
}

HWND GetParent(HWND handle) {
    brisk::platform::ensureStarted();
    const Window* window = findWindow(handle);
    if (window == nullptr) return 0;
    return window->isChild() ? window->parent : window->owner;
}

int16_t GetDlgCtrlID(HWND handle) {
    brisk::platform::ensureStarted();
    const Window* window = findWindow(handle);
    return window != nullptr && window->isChild() ? window->id : 0;
}
