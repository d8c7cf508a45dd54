// The started test and the ways the library reports: the not-started reply and the
// message boxes that appear only in monitor mode.
#pragma once

#include <brisklane/platform.h>

namespace brisk {

// True when a top-level window of the class "Kwtalker" exists anywhere in the system.
bool isStarted();
// The reply of an exported function whose started test failed: in monitor mode the box
// "DLL not started (correctly)!" (no owner); the caller then returns -1.
void notStartedReply();
// A failure box, shown only when monitorEnabled is set. Returns the box's answer (0 when
// no box was shown).
int16_t reportFailure(HWND owner, const char* text, const char* caption, UINT style);

extern const char* const kCaption;  // "Brisklane"

// F4 and F14 (Alt+F4 and the like) would close the main window: the library refuses them,
// in the main window and in its monitor list, with a box.
bool isRefusedFunctionKey(WPARAM key);
void refuseFunctionKey(HWND window);

// Moves a window to the horizontal centre and a third of the way down the screen, without
// resizing or activating it.
void centerWindow(HWND window);

}  // namespace brisk
