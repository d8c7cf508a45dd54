// Which desktop shows the windows and boxes of the system.
#pragma once

#include <brisklane/platform_control.hpp>

namespace brisk::platform {

// The configured desktop, or a fresh headless one when none is given.
void installDesktop(const PlatformConfig& config);
// The desktop BRISK_DESKTOP names for the system a program gets without platformStart:
// "headless" (also when unset), "console" or "x11". One that cannot be had is reported on
// standard error and the headless desktop is used.
void desktopFromEnvironment(PlatformConfig& config);

}  // namespace brisk::platform
