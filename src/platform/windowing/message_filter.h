// What the queue, the input and the timers share when PeekMessage and GetMessage take a
// message: the filters, and the time stamped on the message.
#pragma once

#include <brisklane/platform.h>

namespace brisk::platform::windowing {

// The window and message-number filters of PeekMessage and GetMessage: window 0 takes any
// window (and thread messages), otherwise the window and its descendants; a range of 0, 0
// takes every message number.
bool passesFilter(HWND hwnd, UINT message, HWND window, UINT filterMin, UINT filterMax);

// The tick count stamped on a message, read without charging the virtual clock.
DWORD messageTime();

}  // namespace brisk::platform::windowing
