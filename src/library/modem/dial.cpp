#include <brisklane/serial.h>

#include "library/core/library_state.h"
#include "library/core/reporting.h"
#include "library/modem/modem.h"

namespace brisk {

DialState& dialState() {
    static DialState theDial;
    return theDial;
}

}  // namespace brisk

using namespace brisk;

int16_t SERIALDIAL(int16_t handle, const char* dialText) {
    if (!isStarted()) {
        notStartedReply();
        return -1;
    }
    LibraryState& st = state();
    DialState& dial = dialState();
    if (dial.dialPort != kNoDevice) return -1;  // a dial is running (we are inside its waits)
    dial.dialPort = handle;
    // The field holds 31 characters; a longer dial text is cut to them.
    copyToField(dial.dialCommand, kTextField, dialText);
    const int16_t result =
        DialogBox(st.instanceHandle, "DIALING_DIALOG", st.mainWindow, DISPLAYDIALDLG);
    dial.dialPort = kNoDevice;
    return result;
}
