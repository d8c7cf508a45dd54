#include "platform/windowing/message_filter.h"

#include "platform/clock/scheduler.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {

bool passesFilter(HWND hwnd, UINT message, HWND window, UINT filterMin, UINT filterMax) {
    if (window != 0 && (hwnd == 0 || !isWithin(hwnd, window))) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return message >= filterMin && message <= filterMax;
}

DWORD messageTime() { return tickAt(nowMicros()); }

}  // namespace brisk::platform::windowing
