// Which desktop shows the windows and boxes of the system.
#pragma once

#include <brisklane/platform_control.hpp>

namespace brisk::platform {

// The configured desktop, or a fresh headless one when none is given.
void installDesktop(const PlatformConfig& config);

}  // namespace brisk::platform
