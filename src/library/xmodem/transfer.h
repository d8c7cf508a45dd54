// What both transfer functions run around their engine: the transfer marker, the progress
// dialog, the line switched to binary framing and put back afterwards, and cancellation.
#pragma once

#include <brisklane/comm.h>
#include <brisklane/platform.h>
#include <brisklane/transfer.h>

#include <cstdint>
#include <functional>

#include "library/core/library_state.h"
#include "library/resources/control_ids.h"

namespace brisk {

constexpr int kBlockBufferSize = 130;
constexpr int kLongBlockBufferSize = 1026;

// The state of the running transfer, shared by the XMODEM, YMODEM and ZMODEM engines, from
// load to unload; start-up resets what it names.
struct TransferState {
    int16_t transferPort = kNoDevice;
    HWND transferDialog = 0;
    int16_t cancelRequested = 0;
    int16_t readTimedOut = 0;
    int16_t retryCount = 0;
    // Beyond the described record: set once a status query of the transfer's device reports
    // it lost (CE_IOE), so that the engines end at once instead of waiting out their limits.
    int16_t transferLost = 0;
    // Beyond it too: the protocol the other side was found starting instead while a prompt
    // receive invited its sender (SERIAL_PROTOCOL_ZMODEM), -1 when none.
    int16_t farStart = -1;
    DCB savedDcb = {};
    uint8_t blockBuffer[kBlockBufferSize] = {};
    // Beyond the described record: the data of a 1024-byte block and, like blockBuffer, two
    // zero bytes after it that nothing writes.
    uint8_t longBlockBuffer[kLongBlockBufferSize] = {};
    // Beyond the described record: the file of the last YMODEM block 0 received.
    SerialTransferFile lastFile = {};
};

TransferState& transferState();

}  // namespace brisk

namespace brisk::xmodem {

// Controls of the progress dialog (template "XMODEM").
using resources::kBlocksItem;
using resources::kFileItem;
using resources::kMethodItem;
using resources::kRetriesItem;

// The 1024-byte blocks `bytes` take, rounded up: how the stream protocols (ZMODEM, Kermit:
// their packets have no fixed length) show the file's bytes so far in the block field.
constexpr uint32_t shownKilobytes(uint64_t bytes) { return static_cast<uint32_t>((bytes + 1023) / 1024); }

// Errors (or start tries) after which an engine gives up.
constexpr int16_t kRetryLimit = 12;

// A transfer engine: runs one transfer on `handle` and returns its result code.
using TransferEngine = std::function<int16_t(HWND owner, int16_t handle)>;

// The started test, the guard against a second transfer (-2), the engine, then both
// queues emptied and transferPort back to none.
int16_t runTransfer(int16_t handle, const TransferEngine& engine);
// Creates the progress dialog with its first texts and switches the line to the transfer's
// state. The dialog, or 0 when it could not be created (then nothing has changed).
HWND beginTransfer(HWND owner, const char* caption, const char* path);
// Lets the last bytes leave, destroys the dialog and puts the saved line state back.
// Nothing when no dialog is up.
void endTransfer();
// Saves the device's line state and applies it with 8 data bits, no parity, one stop bit,
// no XON/XOFF and NUL bytes kept.
void setTransferLine();

int16_t xmodemSend(HWND owner, int16_t handle, const char* path);
int16_t xmodemReceive(HWND owner, int16_t handle, const char* path);

}  // namespace brisk::xmodem
