#include "xmodem/byte_io.h"

#include <brisklane/comm.h>
#include <brisklane/platform.h>

#include "core/library_state.h"
#include "monitor/monitor.h"
#include "ports/line_errors.h"
#include "stream/waits.h"
#include "xmodem/block.h"
#include "xmodem/transfer.h"

namespace brisk::xmodem {

uint16_t bytesWaiting(int16_t handle) {
    if (handle < 0) return 0;
    LibraryState& s = state();
    GetCommError(handle, &s.comStat);
    return s.comStat.cbInQue;
}

int16_t readByte(int16_t handle) {
    if (handle < 0) return -1;
    uint8_t buffer = 0;
    if (ReadComm(handle, &buffer, 1) == 1) return buffer;
    collectLineError(handle);
    return buffer;
}

int16_t readByteTimed(int16_t handle, int16_t seconds) {
    LibraryState& s = state();
    const uint32_t start = GetTickCount();
    const uint32_t limit = seconds > 0 ? static_cast<uint32_t>(seconds) * 1000u : 0;
    s.readTimedOut = 0;
    for (;;) {
        // Time is tested before the queue: a byte that comes after the limit stays queued.
        if (timeElapsed(start, limit) || s.cancelRequested) {
            s.readTimedOut = 1;
            return -1;
        }
        if (bytesWaiting(handle) > 0) {
            const int16_t byte = readByte(handle);
            if (s.monitorEnabled) logByte(static_cast<uint8_t>(byte));
            return byte;
        }
        pauseAndPump(50);
    }
}

int16_t writeByte(int16_t handle, uint16_t value) {
    if (handle < 0) return 0;
    const uint8_t byte = static_cast<uint8_t>(value & 0xFF);
    const bool taken = WriteComm(handle, &byte, 1) == 1;
    if (!taken) collectLineError(handle);
    if (state().monitorEnabled) logByte(byte);
    return taken ? 1 : 0;
}

void sendCancel(int16_t handle) {
    writeByte(handle, CAN);
    writeByte(handle, CAN);
}

void replyError(uint8_t code) {
    LibraryState& s = state();
    ++s.retryCount;
    FlushComm(s.transferPort, 1);
    SetDlgItemInt(s.transferDialog, kRetriesItem, static_cast<UINT>(s.retryCount), FALSE);
    writeByte(s.transferPort, code);
    waitOutputDrained(s.transferPort);
    pauseAndPump(500);
}

}  // namespace brisk::xmodem
