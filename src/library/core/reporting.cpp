#include "library/core/reporting.h"

#include "library/core/library_state.h"
#include "library/core/main_class.h"

namespace brisk {

const char* const kCaption = "Brisklane";

bool isStarted() { return FindWindow(kMainClassName, nullptr) != 0; }

bool isRefusedFunctionKey(WPARAM key) { return key == VK_F4 || key == VK_F14; }

void refuseFunctionKey(HWND window) {
    MessageBox(window, "Quit via DLL functions. Not function keys", kCaption, MB_ICONEXCLAMATION);
}

void notStartedReply() {
    if (state().monitorEnabled) {
        MessageBox(0, "DLL not started (correctly)!", kCaption, MB_ICONHAND);
    }
}

int16_t reportFailure(HWND owner, const char* text, const char* caption, UINT style) {
    if (!state().monitorEnabled) return 0;
    return MessageBox(owner, text, caption, style);
}

}  // namespace brisk
