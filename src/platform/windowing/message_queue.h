// The thread's message queue: posted messages (FIFO), the quit request, and the order in
// which PeekMessage takes what is waiting: posted, quit, input, timers.
#pragma once

#include <brisklane/platform.h>

namespace brisk::platform::windowing {

// Drops every message posted to the window and every input addressed to it.
void dropMessagesFor(HWND window);

void resetMessageQueue();

}  // namespace brisk::platform::windowing
