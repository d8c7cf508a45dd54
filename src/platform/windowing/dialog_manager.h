// What the dialog functions share: a dialog's state, its tab order and its default button.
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

bool isPushButton(const Window& window);
// The id of the dialog's first BS_DEFPUSHBUTTON, else IDOK.
int16_t firstDefaultId(HWND dialog);
// The focus came to a control: when it is in a dialog, the default look (BS_DEFPUSHBUTTON)
// goes to the control when it is a push button, else back to the dialog's default button.
void moveDefaultWithFocus(HWND control);

}  // namespace brisk::platform::windowing
