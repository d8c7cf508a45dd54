// The thread's message queue: posted messages (FIFO), the quit request, and the order in
// which PeekMessage takes what is waiting: posted, quit, input, timers.
#pragma once

#include <brisklane/platform.h>

namespace brisk::platform::windowing {

// The window and message-number filters of PeekMessage and GetMessage: window 0 takes any
// window (and thread messages), otherwise the window and its descendants; a range of 0, 0
// takes every message number.
bool passesFilter(HWND hwnd, UINT message, HWND window, UINT filterMin, UINT filterMax);

// The tick count stamped on a message, read without charging the virtual clock.
DWORD messageTime();

// Drops every message posted to the window and every input addressed to it.
void dropMessagesFor(HWND window);

void resetMessageQueue();

}  // namespace brisk::platform::windowing
