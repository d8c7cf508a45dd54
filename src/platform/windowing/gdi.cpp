// Stock objects, device contexts and text measurement with the System font.
#include "platform/windowing/gdi.h"

#include <set>

#include "platform/system.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {
namespace {

// The System font's fixed cell.
constexpr int32_t kCharWidth = 8;
constexpr int32_t kCharHeight = 16;

// Stock objects 0..16 (9 is not one) get handles from here up.
constexpr HGDIOBJ kFirstStockObject = 0x0010;
constexpr int16_t kLastStockObject = 16;
constexpr int16_t kNoStockObject = 9;

struct DeviceContexts {
    std::set<HDC> out;  // handed out by GetDC and not yet released
    HDC next = 1;
};

DeviceContexts& dcs() {
    static DeviceContexts theDcs;
    return theDcs;
}

}  // namespace

int16_t stockObjectOf(HGDIOBJ object) {
    const int32_t index = static_cast<int32_t>(object) - kFirstStockObject;
    if (object < kFirstStockObject || index > kLastStockObject || index == kNoStockObject) return -1;
    return static_cast<int16_t>(index);
}

void resetGdi() { dcs() = DeviceContexts{}; }

}  // namespace brisk::platform::windowing

using namespace brisk::platform::windowing;

HGDIOBJ GetStockObject(int16_t object) {
    brisk::platform::ensureStarted();
    if (object < 0 || object > kLastStockObject || object == kNoStockObject) return 0;
    return static_cast<HGDIOBJ>(kFirstStockObject + object);
}

HDC GetDC(HWND window) {
    brisk::platform::ensureStarted();
    if (window != 0 && findWindow(window) == nullptr) return 0;
    DeviceContexts& d = dcs();
    while (d.next == 0 || d.out.count(d.next) != 0) ++d.next;
    const HDC dc = d.next++;
    d.out.insert(dc);
    return dc;
}

int16_t ReleaseDC(HWND /*window*/, HDC dc) {
    brisk::platform::ensureStarted();
    return dcs().out.erase(dc) != 0 ? 1 : 0;
}

DWORD GetTextExtent(HDC dc, const char* /*text: every character has the same width*/,
                    int16_t count) {
    brisk::platform::ensureStarted();
    if (dcs().out.count(dc) == 0) return 0;
    const int32_t width = count > 0 ? kCharWidth * count : 0;
    return static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(width), kCharHeight));
}
