// The procedure of the "Dialing Number..." dialog: the probe and the dial when it opens,
// one second of the 90-second countdown per timer tick, and the user's Cancel.
#include <brisklane/comm.h>
#include <brisklane/serial.h>

#include <cstdio>
#include <cstring>

#include "library/core/library_state.h"
#include "library/core/reporting.h"
#include "library/modem/modem.h"
#include "library/monitor/monitor.h"
#include "library/resources/control_ids.h"
#include "library/stream/waits.h"

namespace brisk {

namespace {

using resources::kCountdownField;
using resources::kNumberField;
using resources::kPortField;
constexpr UINT kDialTimer = 2;
constexpr int16_t kDialSeconds = 90;
constexpr int kDialBlock = 40;  // the dial text, CR, then zero bytes: all of it is sent

void showCountdown(HWND dialog) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", dialState().dialCountdown);
    SetDlgItemText(dialog, kCountdownField, text);
}

void logIfMonitoring(const char* text) {
    if (state().monitorEnabled) logText(text);
}

void sendAndDrain(int16_t handle, const void* bytes, int16_t count) {
    if (WriteComm(handle, bytes, count) > 0) waitOutputDrained(handle);
}

// Probes for a modem and, when one answers, sends the dial command and starts the
// countdown. The dialog is not yet visible while this runs.
void startDial(HWND dialog) {
    LibraryState& st = state();
    DialState& dial = dialState();
    centerWindow(dialog);
    SetCapture(dialog);
    const HCURSOR keptCursor = SetCursor(LoadCursor(0, IDC_WAIT));

    hangUpPulse(dial.dialPort);
    pauseAndPump(100);
    sendAndDrain(dial.dialPort, "AT\r", 3);
    logIfMonitoring("AT\r");
    // Whatever the modem answers, "ERROR" included, shows that there is a modem.
    if (!recognizeResponse(dial.dialPort, 2000)) {
        SetCursor(keptCursor);
        ReleaseCapture();
        // A lost line is no missing modem: the dial ends without that claim.
        if (!queryStatusLost(dial.dialPort)) {
            reportFailure(dialog, "A Modem could not be found!", kCaption, MB_ICONEXCLAMATION);
        }
        EndDialog(dialog, 0);
        return;
    }
    logIfMonitoring(dial.responseBuffer);
    SetCursor(keptCursor);
    ReleaseCapture();

    pauseAndPump(500);
    uint8_t block[kDialBlock] = {};
    const size_t length = std::strlen(dial.dialCommand);  // at most 31
    std::memcpy(block, dial.dialCommand, length);
    block[length] = '\r';
    sendAndDrain(dial.dialPort, block, kDialBlock);
    if (st.monitorEnabled) logTraffic(block, kDialBlock);

    dial.dialCountdown = kDialSeconds;
    showCountdown(dialog);
    static const char* const kPortNames[kPortCount] = {"COM1", "COM2", "COM3", "COM4"};
    for (int slot = 0; slot < kPortCount; ++slot) {
        if (st.PortTable[slot].portHandle == dial.dialPort) {
            SetDlgItemText(dialog, kPortField, kPortNames[slot]);
        }
    }
    SetDlgItemText(dialog, kNumberField, dial.dialCommand);
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    SetTimer(dialog, kDialTimer, 1000, nullptr);
}

// Every end of the dial leaves the countdown at 0, so that a tick whose listening was
// interrupted by a handler that ended the dial knows it has nothing more to do.
void endDial(HWND dialog, int16_t result) {
    KillTimer(dialog, kDialTimer);
    dialState().dialCountdown = 0;
    EndDialog(dialog, result);
}

// The pulse pumps nothing, so the timer may as well stop after it.
void endWithHangUp(HWND dialog, const char* logLine) {
    hangUpPulse(dialState().dialPort);
    if (logLine != nullptr) logIfMonitoring(logLine);
    endDial(dialog, 0);
}

// One second of the dial: the modem's verdict first, then the countdown.
void dialTick(HWND dialog) {
    DialState& dial = dialState();
    const int16_t found = recognizeResponse(dial.dialPort, 150);
    // The listening pumps messages: the Cancel question, and the ticks that its own loop
    // runs, may have ended the dial meanwhile. Whatever came then is no longer ours to judge:
    // a connection made meanwhile must not be hung up by what the far side says first.
    if (dial.dialCountdown == 0) return;
    if (found) {
        if (std::strstr(dial.responseBuffer, "CONNECT") != nullptr) {
            logIfMonitoring(dial.responseBuffer);
            endDial(dialog, 1);  // DTR stays high: the modem stays connected
            return;
        }
        // A modem with echo on repeats a tone-dial command; that is no verdict.
        if (std::strstr(dial.responseBuffer, "ATDT") == nullptr) {
            endWithHangUp(dialog, dial.responseBuffer);
            return;
        }
    }
    // No verdict can come over a lost line: the dial ends at once, with nothing to hang up.
    if (queryStatusLost(dial.dialPort)) {
        endDial(dialog, 0);
        return;
    }
    dial.dialCountdown = static_cast<int16_t>(dial.dialCountdown - 1);
    if (dial.dialCountdown == 0) {
        endWithHangUp(dialog, nullptr);
        return;
    }
    showCountdown(dialog);
}

void askToStop(HWND dialog) {
    const int16_t answer = MessageBox(dialog, "Do you want to interrupt the system?", kCaption,
                                      MB_ICONQUESTION | MB_YESNO);
    if (answer == IDNO) return;
    endWithHangUp(dialog, "Stopped by user!");
}

}  // namespace

}  // namespace brisk

using namespace brisk;

int16_t DISPLAYDIALDLG(uint16_t dialog, uint16_t message, uint16_t wParam, int32_t /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            startDial(dialog);
            break;
        case WM_TIMER:
            dialTick(dialog);
            break;
        case WM_COMMAND:
            if (wParam == static_cast<uint16_t>(IDCANCEL)) askToStop(dialog);
            break;
        default:
            break;
    }
    // FALSE throughout: the focus is set by hand, everything else is default handling.
    return FALSE;
}
