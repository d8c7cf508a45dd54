// Device contexts and the cursor in force.
#pragma once

#include <brisklane/platform.h>

#include "platform/module_api.h"

namespace brisk::platform::windowing {

// The stock object a handle names (WHITE_BRUSH, LTGRAY_BRUSH, ...), -1 for none.
BRISK_MODULE_API int16_t stockObjectOf(HGDIOBJ object);

void resetGdi();
void resetCursor();

}  // namespace brisk::platform::windowing
