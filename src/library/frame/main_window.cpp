// The main window: its class, its creation, and MAINWNDPROC, the heartbeat of the library.
#include "library/frame/main_window.h"

#include <brisklane/serial.h>

#include "library/core/library_state.h"
#include "library/core/reporting.h"
#include "library/modem/modem.h"
#include "library/monitor/monitor.h"
#include "library/notify/arrivals.h"
#include "library/notify/dde_link.h"
#include "library/xmodem/transfer.h"

namespace brisk {

void registerMainClass() {
    const HINSTANCE instance = state().instanceHandle;
    WNDCLASS wc{};
    wc.style = 0;
    wc.lpfnWndProc = MAINWNDPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, kMainClassName);
    wc.hCursor = 0;
    wc.hbrBackground = GetStockObject(LTGRAY_BRUSH);
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kMainClassName;
    RegisterClass(&wc);
}

int16_t createMainWindow() {
    LibraryState& s = state();
    s.mainWindow = CreateWindow(kMainClassName, kMainTitle, WS_CAPTION, 100, 100, 500, 450, 0, 0,
                                s.instanceHandle, nullptr);
    if (s.mainWindow == 0) return 0;
    if (s.monitorEnabled) {
        ShowWindow(s.mainWindow, SW_SHOWNORMAL);
        UpdateWindow(s.mainWindow);
    }
    return 1;
}

}  // namespace brisk

using namespace brisk;

// Works on the window of the message, never on mainWindow: WM_CREATE arrives before
// CreateWindow has returned the handle.
extern "C" int32_t MAINWNDPROC(uint16_t window, uint16_t message, uint16_t wParam, int32_t lParam) {
    LibraryState& s = state();
    switch (message) {
        case WM_CREATE:
            SetTimer(window, kHeartbeatTimer, kHeartbeatMs, nullptr);
            SetTimerCondition(window, kHeartbeatTimer, arrivalsPossible);
            s.monitorList = 0;
            if (s.monitorEnabled) {
                centerWindow(window);
                createMonitorList(window);
            }
            return 0;
        case WM_DESTROY:
            KillTimer(window, kHeartbeatTimer);
            if (s.monitorList != 0) destroyMonitorList();
            endConversation(window);
            return 0;
        case WM_VKEYTOITEM:
            return monitorKeyToItem(window, wParam, lParam);
        case WM_SYSKEYDOWN:
            if (!isRefusedFunctionKey(wParam)) break;
            refuseFunctionKey(window);
            return 0;
        case WM_SYSCOMMAND:
            // Alt+F4 pressed in the monitor list reaches here as the list's default handling
            // of the key: the close command, refused as the key itself is in this window.
            if ((wParam & 0xFFF0) != SC_CLOSE) break;
            refuseFunctionKey(window);
            return 0;
        case WM_COMMAND:
            if (s.monitorList != 0 && LOWORD(static_cast<DWORD>(lParam)) == s.monitorList &&
                HIWORD(static_cast<DWORD>(lParam)) == LBN_DBLCLK) {
                askAndResetMonitor(window);
            }
            return 0;
        case WM_RBUTTONDOWN:
            if (s.monitorList != 0) askAndResetMonitor(window);
            return 0;
        case WM_TIMER:
            // Any timer runs the check; busy is tested once, before the first port.
            if (s.busy) break;
            pollArrivals(dialState().dialPort, transferState().transferPort);
            return 0;
        case WM_DDE_TERMINATE:
            ddeTerminateReceived(window);
            return 0;
        case WM_DDE_ACK:
            ddeAckReceived(wParam, lParam);
            return 0;
        default:
            break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
