// Start-up and shutdown: the hidden main window whose existence means "started".
#include "library/frame/startup.h"

#include <brisklane/comm.h>
#include <brisklane/serial.h>

#include <cstring>

#include "library/core/library_state.h"
#include "library/core/reporting.h"
#include "library/frame/main_window.h"
#include "library/modem/modem.h"
#include "library/notify/dde_link.h"
#include "library/xmodem/transfer.h"

namespace brisk {

bool beginStartup(int16_t showMonitor) {
    LibraryState& s = state();
    s.monitorEnabled = showMonitor != 0 ? 1 : 0;
    transferState().transferPort = kNoDevice;
    dialState().dialPort = kNoDevice;
    s.currentPort = kNoDevice;
    for (PortSlot& slot : s.PortTable) slot.portHandle = kNoDevice;
    if (isStarted()) return false;
    // The partner of the last run has had its time to read its last EXECUTE.
    freeBlocksLeft();
    registerMainClass();
    createMainWindow();
    return true;
}

void finishStartup() {
    LibraryState& s = state();
    for (PortSlot& slot : s.PortTable) slot.notifyThreshold = 1;
    std::memset(dialState().lastResponse, 0, sizeof dialState().lastResponse);
}

}  // namespace brisk

using namespace brisk;

// A DDE run tells only its DDE partner: a notification window from an earlier run, which
// may no longer exist or may now be some other window, is forgotten.
extern "C" int16_t SERIALSTARTUP(int16_t showMonitor, const char* appName, const char* topicName,
                                 const char* commandText) {
    if (!beginStartup(showMonitor)) return 0;
    LibraryState& s = state();
    s.notifyWindow = 0;
    s.notifyMessage = 0;
    initiateConversation(appName, topicName);
    copyToField(ddeLink().commandText, kTextField, commandText);
    finishStartup();
    return 1;
}

extern "C" int16_t SERIALSTARTUPHWND(int16_t showMonitor, uint16_t notifyWindow,
                                     uint16_t notifyMessage) {
    if (!beginStartup(showMonitor)) return 0;
    finishStartup();
    state().notifyWindow = notifyWindow;
    state().notifyMessage = notifyMessage;
    return 1;
}

extern "C" int16_t SERIALSHUTDOWN(void) {
    LibraryState& s = state();
    for (PortSlot& slot : s.PortTable) {
        if (slot.portHandle >= 0) {
            CloseComm(slot.portHandle);
            slot.portHandle = kNoDevice;
        }
    }
    s.currentPort = kNoDevice;
    if (s.mainWindow != 0) {
        DestroyWindow(s.mainWindow);
        s.mainWindow = 0;
    }
    return 1;
}
