// The timer table. It is a wake source of the clock: its next due time is the earliest
// expiry of any timer, so an idle step of the virtual clock lands exactly on it. A timer
// that expires sets its tick pending (several expiries still make one tick) and is due
// again a period later; PeekMessage hands out a pending tick as WM_TIMER when nothing else
// is waiting.
#pragma once

#include <brisklane/platform_control.hpp>

#include <vector>

namespace brisk::platform::windowing {

bool takeTimer(MSG& msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
TIMERPROC timerProcOf(HWND window, UINT id);
void killTimersOf(HWND window);
std::vector<TimerInfo> timerList();
void resetTimers();

}  // namespace brisk::platform::windowing
