// What the dialog functions share: a dialog's state and its tab order.
#pragma once

#include "platform/windowing/window.h"

namespace brisk::platform::windowing {

// The state of a dialog window, nullptr for any other window.
DialogState* dialogState(HWND dialog);
// The first control of the dialog that takes the focus by Tab (WS_TABSTOP, visible,
// enabled), 0 for none.
HWND firstTabStop(HWND dialog);
// The next such control after `from`, wrapping; the first one when `from` is none of them.
HWND nextTabStop(HWND dialog, HWND from);

}  // namespace brisk::platform::windowing
