#include "library/notify/dde_link.h"

#include <brisklane/serial.h>

#include <algorithm>
#include <cstring>

#include "library/core/library_state.h"
#include "library/core/reporting.h"
#include "library/core/trace_line.h"

namespace brisk {

DdeLink& ddeLink() {
    static DdeLink theLink;
    return theLink;
}

namespace {

void freeBlock(HGLOBAL block) {
    DdeLink& dde = ddeLink();
    dde.ddeBlocks.erase(std::remove(dde.ddeBlocks.begin(), dde.ddeBlocks.end(), block),
                        dde.ddeBlocks.end());
    dde.ddeMemoryOutstanding = dde.ddeBlocks.empty() ? 0 : 1;
    GlobalFree(block);
}

void showNoSharedMemory() {
    // Shown in every mode: the client is not told of the arrival.
    MessageBox(state().mainWindow, "Not enough memory for shared DDE!", "KWTalker",
               MB_ICONEXCLAMATION);
}

}  // namespace

void initiateConversation(const char* appName, const char* topicName) {
    LibraryState& s = state();
    DdeLink& dde = ddeLink();
    // The termination posted when the last run ended can no longer be answered to this
    // window: a new conversation has none outstanding.
    dde.ddeTerminateSent = 0;
    const ATOM application = GlobalAddAtom(appName != nullptr ? appName : "");
    if (application == 0) {
        reportFailure(s.mainWindow, "Unable to add Application Atom", kCaption, MB_ICONEXCLAMATION);
        return;
    }
    const ATOM topic = GlobalAddAtom(topicName != nullptr ? topicName : "");
    if (topic == 0) {
        reportFailure(s.mainWindow, "Unable to add Topic Atom", kCaption, MB_ICONEXCLAMATION);
        GlobalDeleteAtom(application);
    }
    dde.ddeInitiatePending = 1;
    if (topic != 0) {
        // The servers answer with WM_DDE_ACK sent to the main window before this returns.
        SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, s.mainWindow, MAKELPARAM(application, topic));
        // Answered or not, the library's own atoms are of no further use.
        GlobalDeleteAtom(application);
        GlobalDeleteAtom(topic);
    }
    traceLine(BRISK_TRACE_DDE, [&] {
        return std::string("initiate ") + (appName != nullptr ? appName : "") + "|" +
               (topicName != nullptr ? topicName : "") + ": " +
               (dde.ddePartner != 0 ? "partner window " + std::to_string(dde.ddePartner)
                                    : std::string("no answer"));
    });
    if (dde.ddeInitiatePending) {
        reportFailure(s.mainWindow, "Application did not respond to DDE initialization!\n\r",
                      kCaption, MB_ICONHAND);
    }
}

void postExecute(const char* text) {
    LibraryState& s = state();
    DdeLink& dde = ddeLink();
    const size_t size = std::strlen(text) + 1;
    const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE, static_cast<DWORD>(size));
    if (block == 0) {
        showNoSharedMemory();
        return;
    }
    void* memory = GlobalLock(block);
    if (memory == nullptr) {
        GlobalFree(block);
        showNoSharedMemory();
        return;
    }
    std::memcpy(memory, text, size);
    GlobalUnlock(block);

    dde.ddeBlocks.push_back(block);
    dde.ddeMemoryOutstanding = 1;
    const bool posted =
        PostMessage(dde.ddePartner, WM_DDE_EXECUTE, s.mainWindow, MAKELPARAM(0, block));
    traceLine(BRISK_TRACE_DDE, [&] {
        return "execute \"" + std::string(text) + "\" to window " + std::to_string(dde.ddePartner) +
               (posted ? "" : ": the window is gone");
    });
    if (!posted) {
        // The partner's window is gone: the next tick that finds bytes tries again.
        freeBlock(block);
        s.busy = 0;
    }
}

void ddeAckReceived(WPARAM sender, LPARAM lParam) {
    DdeLink& dde = ddeLink();
    const WORD low = LOWORD(static_cast<DWORD>(lParam));
    const WORD high = HIWORD(static_cast<DWORD>(lParam));
    // The first answer to the broadcast, however late, makes its sender the partner.
    if (dde.ddeInitiatePending) {
        dde.ddePartner = sender;
        GlobalDeleteAtom(low);
        GlobalDeleteAtom(high);
        dde.ddeInitiatePending = 0;
    }
    // The answer to an EXECUTE, positive or not, gives its block back. Only a block the
    // library posted is freed.
    if (dde.ddeMemoryOutstanding) {
        const std::vector<HGLOBAL>& blocks = dde.ddeBlocks;
        if (std::find(blocks.begin(), blocks.end(), high) != blocks.end()) freeBlock(high);
    }
}

void ddeTerminateReceived(HWND mainWindow) {
    DdeLink& dde = ddeLink();
    // The partner ended first: answer once. The partner is kept. The answer is itself a
    // termination that a server may answer, as it answers any it did not start: that reply
    // is taken as the end. Otherwise a stray termination, or a partner that terminates
    // twice, would have the two windows answer each other without end.
    traceLine(BRISK_TRACE_DDE, [&] {
        return dde.ddeTerminateSent ? "terminate: the answer to ours"
                                    : "terminate from the partner";
    });
    if (!dde.ddeTerminateSent && dde.ddePartner != 0) {
        PostMessage(dde.ddePartner, WM_DDE_TERMINATE, mainWindow, 0);
        dde.ddeTerminateSent = 1;
    } else {
        dde.ddeTerminateSent = 0;
    }
}

void endConversation(HWND mainWindow) {
    DdeLink& dde = ddeLink();
    if (dde.ddePartner != 0) {
        dde.ddeTerminateSent = 1;
        PostMessage(dde.ddePartner, WM_DDE_TERMINATE, mainWindow, 0);
        dde.ddePartner = 0;
    }
    // No acknowledgement can reach the window any more, but a block belongs to the partner
    // until it is acknowledged: an EXECUTE posted just before may still wait in its queue.
    dde.ddeBlocksLeft.insert(dde.ddeBlocksLeft.end(), dde.ddeBlocks.begin(), dde.ddeBlocks.end());
    dde.ddeBlocks.clear();
    dde.ddeMemoryOutstanding = 0;
}

void freeBlocksLeft() {
    DdeLink& dde = ddeLink();
    for (const HGLOBAL block : dde.ddeBlocksLeft) GlobalFree(block);
    dde.ddeBlocksLeft.clear();
}

}  // namespace brisk
