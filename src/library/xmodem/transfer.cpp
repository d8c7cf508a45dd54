#include "library/xmodem/transfer.h"

#include <brisklane/comm.h>
#include <brisklane/serial.h>
#include <brisklane/transfer.h>

#include "library/core/library_state.h"
#include "library/core/reporting.h"
#include "library/core/trace_line.h"
#include "library/stream/waits.h"

namespace brisk::xmodem {

namespace {

void reportLineStateFailure() {
    reportFailure(state().mainWindow, "System could not set CommState!", kCaption,
                  MB_ICONEXCLAMATION);
}

// A transfer on handle -1 leaves transferPort at none; its progress dialog still marks it
// as running, and a transfer pumps messages only while its dialog is up.
bool transferRunning() {
    const LibraryState& s = state();
    return s.transferPort != kNoDevice || s.transferDialog != 0;
}

}  // namespace

int16_t runTransfer(int16_t handle, const TransferEngine& engine) {
    if (!isStarted()) {
        notStartedReply();
        return SERIAL_TRANSFER_NOT_STARTED;
    }
    LibraryState& s = state();
    if (transferRunning()) return SERIAL_TRANSFER_RUNNING;
    s.transferPort = handle;
    s.transferLost = 0;
    const int16_t result = engine(s.mainWindow, s.transferPort);
    traceLine(BRISK_TRACE_TRANSFER, [&] {
        return "COM" + std::to_string(handle + 1) + " transfer ended, result " + std::to_string(result);
    });
    // Both queues are left empty. The engine's last answer has left the transmit queue by
    // now (endTransfer waits for it), but a device may still hold it in a buffer of its own,
    // as a pseudo-terminal does until the far end reads it; emptying the transmit side only
    // when bytes are still queued keeps that answer.
    GetCommError(s.transferPort, &s.comStat);
    if (s.comStat.cbOutQue != 0) FlushComm(s.transferPort, 0);
    FlushComm(s.transferPort, 1);
    s.transferPort = kNoDevice;
    return result;
}

HWND beginTransfer(HWND owner, const char* caption, const char* path) {
    LibraryState& s = state();
    s.transferDialog = CreateDialog(s.instanceHandle, "XMODEM", owner, XMODEMDLGPROC);
    if (s.transferDialog == 0) return 0;
    SetDlgItemInt(s.transferDialog, kRetriesItem, 0, FALSE);
    SetDlgItemInt(s.transferDialog, kBlocksItem, 0, FALSE);
    SetDlgItemText(s.transferDialog, kMethodItem, "Checksum");
    SetWindowText(s.transferDialog, caption);
    SetDlgItemText(s.transferDialog, kFileItem, path);
    traceLine(BRISK_TRACE_TRANSFER, [&] { return std::string(caption) + " " + path; });
    setTransferLine();
    return s.transferDialog;
}

void setTransferLine() {
    LibraryState& s = state();
    if (GetCommState(s.transferPort, &s.savedDcb) != 0) {
        // No open device behind the handle: nothing to save, and a copy of an older saved
        // state would name, and reconfigure, some other device.
        reportLineStateFailure();
        return;
    }
    s.workDcb = s.savedDcb;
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
    if (s.transferDialog == 0) return;
    // The engine's last answer (the ACK to EOT, a pair of CANs) must leave in the
    // transfer's framing, before the line state changes and the queues are emptied.
    waitOutputDrained(s.transferPort);
    DestroyWindow(s.transferDialog);
    s.transferDialog = 0;
    // Restore only onto the device the state was saved from, and only while it is open.
    if (GetCommState(s.transferPort, &s.workDcb) != 0 || s.workDcb.Id != s.savedDcb.Id) return;
    if (SetCommState(&s.savedDcb) != 0) reportLineStateFailure();
}

}  // namespace brisk::xmodem
