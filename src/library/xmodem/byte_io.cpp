#include "library/xmodem/byte_io.h"

#include <brisklane/comm.h>

#include <optional>
#include <vector>

#include <brisklane/platform.h>

#include "library/core/library_state.h"
#include "library/monitor/monitor.h"
#include "library/ports/line_errors.h"
#include "library/stream/waits.h"
#include "library/xmodem/block.h"
#include "library/xmodem/transfer.h"

namespace brisk::xmodem {

namespace {

constexpr uint32_t kStalledWriteLimit = 5000;
constexpr uint32_t kQuietLine = 250;  // the rest of a bad block has passed
constexpr uint32_t kPurgeLimit = 5000;

// A device call's count, negated when it reported a line error, as a count; the error
// collected.
int moved(int16_t handle, int16_t result) {
    if (result >= 0) return result;
    collectLineError(handle);
    return -result;
}

void logBytes(const uint8_t* bytes, int count) {
    if (!state().monitorEnabled) return;
    for (int i = 0; i < count; ++i) logByte(bytes[i]);
}

// Drops what `read` (ReadComm or ReadCommQueued) gives until it gives nothing, logged and kept
// in `dropped` when given; the last byte dropped, -1 when there was none.
int16_t dropRead(int16_t (*read)(int16_t, void*, int16_t), int16_t handle, std::vector<uint8_t>* dropped) {
    uint8_t bytes[256];
    int16_t last = -1;
    for (;;) {
        const int n = moved(handle, read(handle, bytes, static_cast<int16_t>(sizeof bytes)));
        if (n <= 0) return last;
        logBytes(bytes, n);
        if (dropped != nullptr) dropped->insert(dropped->end(), bytes, bytes + n);
        last = bytes[n - 1];
    }
}

}  // namespace

uint16_t bytesWaiting(int16_t handle) {
    if (handle < 0) return 0;
    LineErrors& line = lineErrors();
    TransferState& ts = transferState();
    if (queryStatusLost(handle)) ts.transferLost = 1;
    return line.comStat.cbInQue;
}

int16_t readByte(int16_t handle) {
    if (handle < 0) return -1;
    uint8_t buffer = 0;
    if (ReadComm(handle, &buffer, 1) == 1) return buffer;
    collectLineError(handle);
    return buffer;
}

int16_t readByteWithin(int16_t handle, uint32_t ms, AnswerWait wait) {
    LibraryState& s = state();
    LineErrors& line = lineErrors();
    TransferState& ts = transferState();
    uint32_t start = GetTickCount();
    uint16_t leftToSend = 0xFFFF;
    ts.readTimedOut = 0;
    for (;;) {
        // Time is tested before the queue: a byte that comes after the limit stays queued.
        if (timeElapsed(start, ms) || ts.cancelRequested) {
            ts.readTimedOut = 1;
            return -1;
        }
        // The status first: a read of an empty queue asks the device again, while the wait
        // below hands over what the device has as soon as it has it.
        if (bytesWaiting(handle) > 0) {
            const int16_t byte = readByte(handle);
            if (s.monitorEnabled) logByte(static_cast<uint8_t>(byte));
            return byte;
        }
        if (ts.transferLost) {
            ts.readTimedOut = 1;
            return -1;
        }
        if (wait == AnswerWait::Paced) {
            pauseAndPump(50);
            continue;
        }
        if (line.comStat.cbOutQue < leftToSend) {
            leftToSend = line.comStat.cbOutQue;
            if (leftToSend > 0) start = GetTickCount();
        }
        pumpOne(start + ms);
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

int writeBytes(int16_t handle, const uint8_t* bytes, int count) {
    TransferState& ts = transferState();
    int sent = 0;
    // The clock is read only once the queue stops taking bytes: a streaming sender's many
    // writes would otherwise read one tick again and again, and the tick count makes such a
    // reader wait for the next one.
    std::optional<uint32_t> stalledSince;
    // The status query services the device, which may empty the queue then and there: the
    // write is tried again before a wait, which would last until the next change (none, when
    // the queue has drained and nothing comes in).
    bool queried = false;
    while (sent < count) {
        const int n = moved(handle, WriteComm(handle, bytes + sent, static_cast<int16_t>(count - sent)));
        logBytes(bytes + sent, n);
        sent += n;
        if (n > 0) {
            stalledSince.reset();
            queried = false;
            continue;
        }
        if (!stalledSince) stalledSince = GetTickCount();
        if (!queried) {
            bytesWaiting(handle);
            queried = true;
            if (ts.transferLost) break;
            continue;
        }
        if (timeElapsed(*stalledSince, kStalledWriteLimit)) break;
        pumpOne(*stalledSince + kStalledWriteLimit);
        queried = false;
    }
    return sent;
}

int readBytes(int16_t handle, uint8_t* out, int count, uint32_t gapMs) {
    TransferState& ts = transferState();
    int got = 0;
    uint32_t lastByte = GetTickCount();
    while (got < count) {
        const int n = moved(handle, ReadComm(handle, out + got, static_cast<int16_t>(count - got)));
        if (n > 0) {
            got += n;
            lastByte = GetTickCount();
            continue;
        }
        bytesWaiting(handle);  // notices a lost device
        if (ts.transferLost || ts.cancelRequested || timeElapsed(lastByte, gapMs)) break;
        pumpOne(lastByte + gapMs);
    }
    return got;
}

int readAvailable(int16_t handle, uint8_t* out, int count, uint32_t ms) {
    const auto rest = [&](int from) {
        const int n = moved(handle, ReadComm(handle, out + from, static_cast<int16_t>(count - from)));
        logBytes(out + from, n);
        return n;
    };
    const int queued = rest(0);
    if (queued > 0 || ms == 0) return queued;
    const int16_t first = readByteWithin(handle, ms, AnswerWait::Prompt);  // logged there
    if (first < 0) return 0;
    out[0] = static_cast<uint8_t>(first);
    return count > 1 ? 1 + rest(1) : 1;
}

int16_t dropWaiting(int16_t handle, std::vector<uint8_t>* dropped) { return dropRead(ReadComm, handle, dropped); }

void dropReceived(int16_t handle) { dropRead(ReadCommQueued, handle, nullptr); }

void sendCancel(int16_t handle) {
    writeByte(handle, CAN);
    writeByte(handle, CAN);
}

void dropUntilQuiet(int16_t handle, AnswerWait wait) {
    TransferState& ts = transferState();
    const uint32_t start = GetTickCount();
    while (readByteWithin(handle, kQuietLine, wait) != -1 && !ts.transferLost &&
           !timeElapsed(start, kPurgeLimit)) {
    }
    ts.readTimedOut = 0;  // the quiet that ended the purge is no missing header
}

void replyError(uint8_t code, AnswerWait wait) {
    TransferState& ts = transferState();
    ++ts.retryCount;
    FlushComm(ts.transferPort, 1);
    SetDlgItemInt(ts.transferDialog, kRetriesItem, static_cast<UINT>(ts.retryCount), FALSE);
    if (wait == AnswerWait::Prompt) {
        // What is still on its way belongs to the bad block: let it in and drop it, so that
        // the answer finds the sender listening and no stray byte is read as a header.
        dropUntilQuiet(ts.transferPort, wait);
        writeByte(ts.transferPort, code);
        return;
    }
    writeByte(ts.transferPort, code);
    waitOutputDrained(ts.transferPort);
    pauseAndPump(500);
}

}  // namespace brisk::xmodem
