// The library's side of the DDE conversation with the client's server: found by a
// broadcast at start-up, told of each arrival by an EXECUTE of the client's command text.
#pragma once

#include <brisklane/platform.h>

#include <cstdint>
#include <vector>

#include "library/core/library_state.h"

namespace brisk {

// The conversation's state, from load to unload; start-up resets what it names.
struct DdeLink {
    HWND ddePartner = 0;
    int16_t ddeInitiatePending = 0;
    int16_t ddeMemoryOutstanding = 0;  // set while ddeBlocks holds a block
    // EXECUTE blocks posted and not yet acknowledged; several when several ports were told
    // in one tick. Each is freed by the acknowledgement that names it.
    std::vector<HGLOBAL> ddeBlocks;
    // Blocks still unacknowledged when the conversation ended: the partner may yet read
    // them, and its acknowledgement can no longer arrive. Freed at the next start-up or
    // when the library is unloaded.
    std::vector<HGLOBAL> ddeBlocksLeft;
    int16_t ddeTerminateSent = 0;
    char commandText[kTextField] = {};  // posted to the partner for each arrival
};

DdeLink& ddeLink();

// Broadcasts WM_DDE_INITIATE for the two names; the first server that answers becomes the
// partner. In monitor mode the failures are shown in boxes.
void initiateConversation(const char* appName, const char* topicName);
// Posts `text` to the partner as a WM_DDE_EXECUTE in a shared block.
void postExecute(const char* text);

// The main window's handling of the conversation's messages.
void ddeAckReceived(WPARAM sender, LPARAM lParam);
void ddeTerminateReceived(HWND mainWindow);
// The main window is being destroyed: the partner is told. The blocks still outstanding
// are left to it (it may not have read its last EXECUTE yet) until freeBlocksLeft.
void endConversation(HWND mainWindow);
// Frees the blocks left to the partner of an earlier conversation: at start-up and unload.
void freeBlocksLeft();

}  // namespace brisk
