#include <brisklane/serial.h>

#include "library/core/library_state.h"
#include "library/core/reporting.h"

using namespace brisk;

int16_t SERIALDIAL(int16_t handle, const char* dialText) {
    if (!isStarted()) {
        notStartedReply();
        return -1;
    }
    LibraryState& st = state();
    if (st.dialPort != kNoDevice) return -1;  // a dial is running (we are inside its waits)
    st.dialPort = handle;
    // The field holds 31 characters; a longer dial text is cut to them.
    copyToField(st.dialCommand, kTextField, dialText);
    const int16_t result =
        DialogBox(st.instanceHandle, "DIALING_DIALOG", st.mainWindow, DISPLAYDIALDLG);
    st.dialPort = kNoDevice;
    return result;
}
