// The progress dialog's procedure and the client's way to stop a running transfer.
#include <brisklane/serial.h>

#include "library/core/reporting.h"
#include "library/xmodem/transfer.h"

int16_t XMODEMDLGPROC(uint16_t dialog, uint16_t message, uint16_t wParam, int32_t /*lParam*/) {
    brisk::TransferState& ts = brisk::transferState();
    switch (message) {
    case WM_INITDIALOG:
        brisk::centerWindow(dialog);
        ts.cancelRequested = 0;
        return TRUE;
    case WM_COMMAND:
        // Cancel only asks; the dialog stays up until the engine ends the transfer.
        if (wParam == IDCANCEL) ts.cancelRequested = 1;
        return FALSE;
    default:
        return FALSE;
    }
}

int16_t SERIALCANCELTRANSFER(void) {
    if (!brisk::isStarted()) {
        brisk::notStartedReply();
        return -1;
    }
    brisk::transferState().cancelRequested = 1;
    return 1;
}
