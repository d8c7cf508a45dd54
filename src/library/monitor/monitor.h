// The traffic monitor: the list in the main window with one line per byte string sent or
// received, control characters written out by name.
#pragma once

#include <brisklane/platform.h>

#include <cstdint>

namespace brisk {

// Adds one line built from the bytes before the first zero byte among `count` bytes.
// Nothing when there is no monitor list. Callers test monitorEnabled first.
void logTraffic(const void* bytes, uint32_t count);
// Convenience for texts and single bytes, for the callers that log those.
void logText(const char* text);
void logByte(uint8_t byte);

// Main-window message handling that belongs to the monitor.
void createMonitorList(HWND mainWindow);
void destroyMonitorList();
void askAndResetMonitor(HWND mainWindow);
LRESULT monitorKeyToItem(HWND mainWindow, WPARAM key, LPARAM lParam);

}  // namespace brisk
