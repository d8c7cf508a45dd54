// The library's main window: its class, its creation and the refusal of the function keys.
#pragma once

#include <brisklane/platform.h>

namespace brisk {

extern const char* const kMainClassName;  // "Kwtalker"
extern const char* const kMainTitle;      // "Brisklane By Tolvenhurst Version 2.1"
constexpr UINT kHeartbeatTimer = 1;
constexpr UINT kHeartbeatMs = 10;

// Registers the class "Kwtalker"; a failure (the class exists from an earlier run) is ignored.
void registerMainClass();
// Creates the main window into mainWindow and shows it in monitor mode. 1 made, 0 not.
int16_t createMainWindow();

// F4 and F14 (Alt+F4 and the like) would close the window: the library refuses them.
bool isRefusedFunctionKey(WPARAM key);
void refuseFunctionKey(HWND window);

}  // namespace brisk
