// The start-up sequence shared by both start-up functions.
#pragma once

#include <cstdint>

namespace brisk {

// Sets monitor mode and the markers and slots to none (also when refused), refuses when the
// library is started already, then registers the class and makes the main window.
// False when the start is refused.
bool beginStartup(int16_t showMonitor);
// The closing steps: every arrival threshold 1, the last modem answer emptied.
void finishStartup();

}  // namespace brisk
