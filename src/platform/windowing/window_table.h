// The table of every window of the system, keyed by 16-bit handle, with the lists of
// top-level windows in creation order (the order a broadcast takes) and in z-order.
#pragma once

#include <memory>
#include <vector>

#include "platform/module_api.h"
#include "platform/windowing/window.h"

namespace brisk::platform::windowing {

// The window of a handle, nullptr when there is none (any more).
BRISK_MODULE_API Window* findWindow(HWND handle);
// Gives the window a fresh handle and links it under its parent or among the top-level
// windows (at the top of the z-order). Returns the handle, 0 when the table is full.
HWND addWindow(std::unique_ptr<Window> window);
// Unlinks the window and forgets its handle.
void removeWindow(HWND handle);

BRISK_MODULE_API const std::vector<HWND>& topLevelByCreation();
std::vector<HWND>& topLevelZOrder();
// The sibling list a window is in: its parent's children or the top-level z-order.
std::vector<HWND>& siblingsOf(const Window& window);

// The top-level window a window belongs to (itself when it is top-level); 0 for none.
BRISK_MODULE_API HWND topLevelOf(HWND handle);
// True when `handle` is `ancestor` or one of its descendants.
bool isWithin(HWND handle, HWND ancestor);
// The window and every parent up to the top-level window have WS_VISIBLE.
bool isShown(HWND handle);
// Neither the window nor any parent is disabled.
BRISK_MODULE_API bool isEnabledChain(HWND handle);
// Screen position of the window's client area origin.
POINT clientOrigin(HWND handle);

// The desktop hears of every change a user could see.
void notifyChanged(HWND handle);

void resetWindowTable();

}  // namespace brisk::platform::windowing
