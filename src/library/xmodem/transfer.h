// What both transfer functions run around their engine: the transfer marker, the progress
// dialog, the line switched to binary framing and put back afterwards, and cancellation.
#pragma once

#include <cstdint>
#include <functional>

#include <brisklane/platform.h>

#include "library/resources/control_ids.h"

namespace brisk::xmodem {

// Controls of the progress dialog (template "XMODEM").
using resources::kBlocksItem;
using resources::kFileItem;
using resources::kMethodItem;
using resources::kRetriesItem;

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
