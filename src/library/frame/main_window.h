// The library's main window: its class and its creation (its class name and title are in
// library/core/main_class.h, the refusal of the function keys in library/core/reporting.h).
#pragma once

#include <brisklane/platform.h>

#include "library/core/main_class.h"

namespace brisk {

constexpr UINT kHeartbeatTimer = 1;
constexpr UINT kHeartbeatMs = 10;

// Registers the class "Kwtalker"; a failure (the class exists from an earlier run) is ignored.
void registerMainClass();
// Creates the main window into mainWindow and shows it in monitor mode. 1 made, 0 not.
int16_t createMainWindow();

}  // namespace brisk
