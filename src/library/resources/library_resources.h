// The library's resources: the dialog templates and the icon, each registered with the
// platform under the library's instance by the load entry.
#pragma once

#include <brisklane/platform.h>

namespace brisk::resources {

void registerErrorCountDialog(HINSTANCE instance);  // "ERROR_COUNT"
void registerDialingDialog(HINSTANCE instance);     // "DIALING_DIALOG"
void registerXmodemDialog(HINSTANCE instance);      // "XMODEM"
void registerIcon(HINSTANCE instance);              // "KWTALKER"

// Registers every resource of the library with the platform.
void registerAll(HINSTANCE instance);

}  // namespace brisk::resources
