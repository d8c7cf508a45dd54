// Device contexts and the cursor in force.
#pragma once

namespace brisk::platform::windowing {

void resetGdi();
void resetCursor();

}  // namespace brisk::platform::windowing
