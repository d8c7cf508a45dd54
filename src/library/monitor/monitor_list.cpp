// The monitor list in the main window: its creation, destruction, reset and keys.
#include "library/core/library_state.h"
#include "library/core/reporting.h"
#include "library/monitor/monitor.h"

namespace brisk {
namespace {

constexpr int16_t kExtentProbeLength = 2048;
constexpr HMENU kMonitorListId = 1;
constexpr DWORD kMonitorListStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                                    LBS_NOTIFY | LBS_HASSTRINGS | LBS_WANTKEYBOARDINPUT;

}  // namespace

void createMonitorList(HWND mainWindow) {
    LibraryState& s = state();
    // The horizontal scroll extent: the width of a long line in the window's font.
    static const char probe[kExtentProbeLength] = {};
    const HDC dc = GetDC(mainWindow);
    s.textExtent = GetTextExtent(dc, probe, kExtentProbeLength);
    ReleaseDC(mainWindow, dc);

    s.monitorList = CreateWindow("listbox", nullptr, kMonitorListStyle, 12, 8, 475, 415, mainWindow,
                                 kMonitorListId, s.instanceHandle, nullptr);
    if (s.monitorList == 0) return;
    SendMessage(s.monitorList, LB_SETHORIZONTALEXTENT, LOWORD(s.textExtent), 0);
    SendMessage(
        s.monitorList, LB_ADDSTRING, 0,
        FarPointer("This window can be turned off by altering the 'SerialOpenPort' function"));
}

void destroyMonitorList() {
    LibraryState& s = state();
    DestroyWindow(s.monitorList);
    s.monitorList = 0;
}

void askAndResetMonitor(HWND mainWindow) {
    if (MessageBox(mainWindow, "Confirm resetting the listbox", kCaption,
                   MB_ICONQUESTION | MB_YESNO) == IDYES) {
        SendMessage(state().monitorList, LB_RESETCONTENT, 0, 0);
    }
}

LRESULT monitorKeyToItem(HWND mainWindow, WPARAM key, LPARAM lParam) {
    LibraryState& s = state();
    s.monitorList = LOWORD(static_cast<DWORD>(lParam));
    if (s.monitorList == 0 || !isRefusedFunctionKey(key)) {
        return DefWindowProc(mainWindow, WM_VKEYTOITEM, key, lParam);
    }
    refuseFunctionKey(mainWindow);
    return 0;
}

}  // namespace brisk
