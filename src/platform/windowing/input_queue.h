// The input queue: keys and mouse actions as a user gives them, waiting to be taken by
// PeekMessage after the posted messages. Each is addressed when it is taken, the way the
// system addresses input: a key to the window that has the focus then, a mouse action to
// the window under the pointer (or to the window holding the capture).
#pragma once

#include <brisklane/platform.h>

namespace brisk::platform::windowing {

struct InputEvent {
    enum class Target {
        Focus,   // the focus window, else the active window
        Window,  // `window` itself
        Point,   // the window under `point` (client coordinates of `window`), or the capture
        Activation,  // no message: `window` is activated when the event is taken
    };
    Target target;
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;  // for Target::Point the point goes in here when the event is taken
    POINT point;
};

void queueInput(const InputEvent& event);
// Takes (or with `remove` false, looks at) the first input event that reaches a window and
// passes the filters. Events that reach no window, or a disabled one, are dropped.
bool takeInput(MSG& msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
void dropInputFor(HWND window);
void resetInput();

}  // namespace brisk::platform::windowing
