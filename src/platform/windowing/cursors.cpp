// The system cursors and the one in force.
#include <array>
#include <string>

#include "platform/system.h"
#include "platform/windowing/gdi.h"
#include "platform/windowing/names.h"

namespace brisk::platform::windowing {
namespace {

struct SystemCursor {
    WORD id;  // the integer name, IDC_ARROW (32512) and on
    const char* name;
};
constexpr std::array<SystemCursor, 5> kCursors = {{
    {32512, "arrow"},
    {32513, "ibeam"},
    {32514, "wait"},
    {32515, "cross"},
    {32516, "uparrow"},
}};

// A system cursor's handle is its place in the table plus one.
HCURSOR& current() {
    static HCURSOR theCursor = 1;
    return theCursor;
}

}  // namespace

void resetCursor() { current() = 1; }

}  // namespace brisk::platform::windowing

using namespace brisk::platform::windowing;

HCURSOR LoadCursor(HINSTANCE instance, const char* name) {
    brisk::platform::ensureStarted();
    // Modules register no cursors: only the system's own can be loaded.
    if (instance != 0 || !isIntegerName(name)) return 0;
    for (size_t i = 0; i < kCursors.size(); ++i) {
        if (kCursors[i].id == integerName(name)) return static_cast<HCURSOR>(i + 1);
    }
    return 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
    brisk::platform::ensureStarted();
    const HCURSOR previous = current();
    current() = cursor;
    return previous;
}

namespace brisk {

HCURSOR currentCursor() {
    platform::ensureStarted();
    return current();
}

std::string cursorName(HCURSOR cursor) {
    if (cursor == 0) return "none";
    if (cursor > kCursors.size()) return "";
    return kCursors[cursor - 1].name;
}

}  // namespace brisk
