#include "library/xmodem/transfer.h"

#include <brisklane/comm.h>
#include <brisklane/serial.h>
#include <brisklane/transfer.h>

#include "library/core/library_state.h"
#include "library/core/reporting.h"
#include "library/core/trace_line.h"
#include "library/ports/line_errors.h"
#include "library/stream/waits.h"

namespace brisk {

TransferState& transferState() {
    static TransferState theTransfer;
    return theTransfer;
}

}  // namespace brisk

namespace brisk::xmodem {

namespace {

void reportLineStateFailure() {
    reportFailure(state().mainWindow, "System could not set CommState!", kCaption,
                  MB_ICONEXCLAMATION);
}

// A transfer on handle -1 leaves transferPort at none; its progress dialog still marks it
// as running, and a transfer pumps messages only while its dialog is up.
bool transferRunning() {
    const TransferState& ts = transferState();
    return ts.transferPort != kNoDevice || ts.transferDialog != 0;
}

}  // namespace

int16_t runTransfer(int16_t handle, const TransferEngine& engine) {
    if (!isStarted()) {
        notStartedReply();
        return SERIAL_TRANSFER_NOT_STARTED;
    }
    LibraryState& s = state();
    LineErrors& line = lineErrors();
    TransferState& ts = transferState();
    if (transferRunning()) return SERIAL_TRANSFER_RUNNING;
    ts.transferPort = handle;
    ts.transferLost = 0;
    const int16_t result = engine(s.mainWindow, ts.transferPort);
    traceLine(BRISK_TRACE_TRANSFER, [&] {
        return "COM" + std::to_string(handle + 1) + " transfer ended, result " + std::to_string(result);
    });
    // Both queues are left empty. The engine's last answer has left the transmit queue by
    // now (endTransfer waits for it), but a device may still hold it in a buffer of its own,
    // as a pseudo-terminal does until the far end reads it; emptying the transmit side only
    // when bytes are still queued keeps that answer.
    GetCommError(ts.transferPort, &line.comStat);
    if (line.comStat.cbOutQue != 0) FlushComm(ts.transferPort, 0);
    FlushComm(ts.transferPort, 1);
    ts.transferPort = kNoDevice;
    return result;
}

HWND beginTransfer(HWND owner, const char* caption, const char* path) {
    LibraryState& s = state();
    TransferState& ts = transferState();
    ts.transferDialog = CreateDialog(s.instanceHandle, "XMODEM", owner, XMODEMDLGPROC);
    if (ts.transferDialog == 0) return 0;
    SetDlgItemInt(ts.transferDialog, kRetriesItem, 0, FALSE);
    SetDlgItemInt(ts.transferDialog, kBlocksItem, 0, FALSE);
    SetDlgItemText(ts.transferDialog, kMethodItem, "Checksum");
    SetWindowText(ts.transferDialog, caption);
    SetDlgItemText(ts.transferDialog, kFileItem, path);
    traceLine(BRISK_TRACE_TRANSFER, [&] { return std::string(caption) + " " + path; });
    setTransferLine();
    return ts.transferDialog;
}

void setTransferLine() {
    LibraryState& s = state();
    TransferState& ts = transferState();
    if (GetCommState(ts.transferPort, &ts.savedDcb) != 0) {
        // No open device behind the handle: nothing to save, and a copy of an older saved
        // state would name, and reconfigure, some other device.
        reportLineStateFailure();
        return;
    }
    s.workDcb = ts.savedDcb;
    s.workDcb.ByteSize = 8;
    s.workDcb.Parity = NOPARITY;
    s.workDcb.StopBits = ONESTOPBIT;
    s.workDcb.fOutX = 0;
    s.workDcb.fInX = 0;
    s.workDcb.fNull = 0;
    if (SetCommState(&s.workDcb) != 0) reportLineStateFailure();
}

void endTransfer() {
    LibraryState& s = state();
    TransferState& ts = transferState();
    if (ts.transferDialog == 0) return;
    // The engine's last answer (the ACK to EOT, a pair of CANs) must leave in the
    // transfer's framing, before the line state changes and the queues are emptied.
    waitOutputDrained(ts.transferPort);
    DestroyWindow(ts.transferDialog);
    ts.transferDialog = 0;
    // Restore only onto the device the state was saved from, and only while it is open.
    if (GetCommState(ts.transferPort, &s.workDcb) != 0 || s.workDcb.Id != ts.savedDcb.Id) return;
    if (SetCommState(&ts.savedDcb) != 0) reportLineStateFailure();
}

}  // namespace brisk::xmodem
