// Switching error counting on and off, and the "Communication Errors" dialog.
#include <brisklane/serial.h>

#include <cstdio>

#include "library/core/library_state.h"
#include "library/core/reporting.h"
#include "library/ports/line_errors.h"
#include "library/resources/control_ids.h"

namespace brisk {
namespace {

using namespace resources;

struct CounterControl {
    int16_t ErrorCounters::*counter;
    int16_t controlId;
};

// In the order the dialog fills them.
constexpr CounterControl kCounterControls[] = {
    {&ErrorCounters::modeNotSupported, kModeNotSupportedCount},
    {&ErrorCounters::breakConditions, kBreakCount},
    {&ErrorCounters::ctsTimeouts, kCtsTimeoutCount},
    {&ErrorCounters::dsrTimeouts, kDsrTimeoutCount},
    {&ErrorCounters::framingErrors, kFramingCount},
    {&ErrorCounters::overruns, kOverrunCount},
    {&ErrorCounters::receiveOverflows, kReceiveOverflowCount},
    {&ErrorCounters::parityErrors, kParityCount},
    {&ErrorCounters::transmitQueueFull, kTransmitFullCount},
};

void showCounts(HWND dialog) {
    for (const CounterControl& entry : kCounterControls) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", lineErrors().errorCounters.*entry.counter);
        SetDlgItemText(dialog, entry.controlId, text);
    }
}

// The three switches and the dialog share the started test and its reply.
bool started() {
    if (isStarted()) return true;
    notStartedReply();
    return false;
}

}  // namespace
}  // namespace brisk

using namespace brisk;

extern "C" int16_t SERIALERRORON(void) {
    if (!started()) return -1;
    lineErrors().errorCounting = 1;
    return 1;
}

extern "C" int16_t SERIALERROROFF(void) {
    if (!started()) return -1;
    lineErrors().errorCounting = 0;
    return 1;
}

extern "C" int16_t SERIALDISPLAYERRORS(void) {
    if (!started()) return -1;
    DialogBox(state().instanceHandle, "ERROR_COUNT", state().mainWindow, DISPCOMMERRORS);
    return 1;
}

extern "C" int16_t DISPCOMMERRORS(uint16_t dialog, uint16_t message, uint16_t wParam,
                                  int32_t /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG:
            centerWindow(dialog);
            showCounts(dialog);
            return TRUE;
        case WM_COMMAND:
            if (wParam == IDOK) {
                EndDialog(dialog, 1);
            } else if (wParam == kZeroButton) {
                lineErrors().errorCounters = ErrorCounters{};
                // Centres the dialog again and shows the zeros.
                SendMessage(dialog, WM_INITDIALOG, 0, 0);
            }
            return FALSE;
        default:
            return FALSE;
    }
}
