// Brisklane X11 desktop: the system's windows on an X display.
//
// Every visible top-level window and dialog of the system becomes an X window with the
// window's caption as its title, at its place and of its size (dialog units are 2 pixels,
// as everywhere in the platform), drawn from the platform's own state as the system draws
// its controls: static texts, grey frames, icons, push buttons (default, focused, held
// down), list boxes with their selection, caret, scroll position and horizontal extent.
// A message box is a window of its own, modal, with its text, icon and buttons, answered by
// a click or its keys.
//
// What the user does there becomes the system's own input, through the queue that injected
// input takes: keys (Enter, Escape, Tab, Alt+F4, the function keys, letters and digits),
// clicks and double-clicks of the left button, the right button, a window the window
// manager activates or moves, and its close button, which is Alt+F4 in that window (so the
// library's main window refuses it, as it refuses the key).
//
// Windows are drawn again when the server exposes them and at the next idle after a change.
// The X connection is one more descriptor of the idle wait: no thread, no spinning. Needs
// DISPLAY; when the display goes away later, windows are no longer shown and message boxes
// get the answer a box left unanswered gets (OK, or No for Yes/No).
#pragma once

#include <brisklane/platform_control.hpp>
#include <memory>
#include <string>

namespace brisk {

// Connects to the display DISPLAY names and puts an X11 desktop into `config`, with the
// screen size of that display. `beside` (may be null) hears of every change as well and
// idles with it, but is never asked about a box: a console desktop there still prints the
// monitor lines and the progress, and reads the terminal. false, with `error` saying why,
// when there is no DISPLAY, the server cannot be reached or refuses, or the build has no X11
// desktop; `config` is unchanged then, so that the caller can go on with another desktop.
BRISK_API bool useX11Desktop(PlatformConfig& config, std::string& error,
                             std::shared_ptr<Desktop> beside = nullptr);

}  // namespace brisk
