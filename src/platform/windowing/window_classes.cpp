#include "platform/windowing/window_classes.h"

#include <map>
#include <memory>

#include "platform/faults.h"
#include "platform/system.h"
#include "platform/windowing/controls.h"
#include "platform/windowing/names.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {
namespace {

// Class atoms come from the same range as global atoms but from a table of their own.
constexpr ATOM kFirstClassAtom = 0xC000;

struct Registry {
    std::vector<std::unique_ptr<WindowClass>> classes;  // stable addresses for windows
    ATOM nextAtom = kFirstClassAtom;
};

Registry& registry() {
    static Registry theRegistry;
    return theRegistry;
}

WindowClass* findMutable(const char* nameOrAtom) {
    if (nameOrAtom == nullptr) return nullptr;
    for (auto& windowClass : registry().classes) {
        const bool match = isIntegerName(nameOrAtom)
                               ? windowClass->atom == integerName(nameOrAtom)
                               : sameNameIgnoringCase(windowClass->name, nameOrAtom);
        if (match) return windowClass.get();
    }
    return nullptr;
}

ATOM addClass(WindowClass windowClass) {
    Registry& r = registry();
    windowClass.atom = r.nextAtom++;
    r.classes.push_back(std::make_unique<WindowClass>(std::move(windowClass)));
    return r.classes.back()->atom;
}

void addPredefined(const char* name, WNDPROC proc) {
    WindowClass windowClass;
    windowClass.name = name;
    windowClass.proc = proc;
    windowClass.predefined = true;
    addClass(std::move(windowClass));
}

bool hasWindows(const WindowClass* windowClass) {
    // Children count too, so walk the whole tree from the top-level windows.
    std::vector<HWND> pending(topLevelByCreation().begin(), topLevelByCreation().end());
    while (!pending.empty()) {
        const Window* window = findWindow(pending.back());
        pending.pop_back();
        if (window->windowClass == windowClass) return true;
        pending.insert(pending.end(), window->children.begin(), window->children.end());
    }
    return false;
}

}  // namespace

const WindowClass* findClass(const char* nameOrAtom) { return findMutable(nameOrAtom); }

void resetClasses() {
    Registry& r = registry();
    r.classes.clear();
    r.nextAtom = kFirstClassAtom;
    addPredefined("static", staticProc);
    addPredefined("button", buttonProc);
    addPredefined("listbox", listBoxProc);
    addPredefined(kDialogClassName, dialogWindowProc);
}

}  // namespace brisk::platform::windowing

using namespace brisk::platform::windowing;

ATOM RegisterClass(const WNDCLASS* wc) {
    brisk::platform::ensureStarted();
    if (brisk::platform::shouldFail(brisk::Fault::RegisterClass)) return 0;
    if (wc == nullptr || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr ||
        isIntegerName(wc->lpszClassName) || wc->lpszClassName[0] == '\0') {
        return 0;
    }
    if (findMutable(wc->lpszClassName) != nullptr) return 0;
    WindowClass windowClass;
    windowClass.name = wc->lpszClassName;
    windowClass.proc = wc->lpfnWndProc;
    windowClass.instance = wc->hInstance;
    windowClass.icon = wc->hIcon;
    windowClass.cursor = wc->hCursor;
    windowClass.background = wc->hbrBackground;
    return addClass(std::move(windowClass));
}

BOOL UnregisterClass(const char* className, HINSTANCE instance) {
    brisk::platform::ensureStarted();
    WindowClass* windowClass = findMutable(className);
    if (windowClass == nullptr || windowClass->predefined || windowClass->instance != instance ||
        hasWindows(windowClass)) {
        return FALSE;
    }
    auto& classes = registry().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (it->get() == windowClass) {
            classes.erase(it);
            break;
        }
    }
    return TRUE;
}
