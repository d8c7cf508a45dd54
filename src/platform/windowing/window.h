// One window of the system as the window manager keeps it. Windows live in the window table
// (window_table.h) and are named by their 16-bit handle; code that calls a window procedure
// looks the window up again afterwards, because the procedure may have destroyed it.
#pragma once

#include <brisklane/platform.h>

#include <memory>
#include <string>
#include <vector>

namespace brisk::platform::windowing {

struct WindowClass;

// The parts of a scroll bar, from its top (left) end.
enum class ScrollPart : uint8_t { None, LineBack, PageBack, Thumb, PageForward, LineForward };

// A scroll bar of a list box held down by the mouse.
struct ScrollTracking {
    ScrollPart part = ScrollPart::None;  // the part pressed; None while no button is down
    bool vertical = true;
    bool repeating = false;  // the held arrow or page area repeats at the faster cadence
    int16_t pointer = 0;     // where the pointer is along the bar, from the bar's start
    int16_t grab = 0;        // thumb: the pointer's distance from the thumb's start
    int32_t position = 0;    // thumb: the position the drag has reached
};

// What a list box holds. Line i is drawn at client y = border + (i - top) * kLineHeight,
// shifted `left` pixels to the left.
struct ListBoxState {
    std::vector<std::string> lines;
    LRESULT horizontalExtent = 0;
    int32_t caret = 0;       // the line the keyboard works on
    int32_t selection = -1;  // the selected line, -1 none
    int32_t top = 0;         // first line in view
    int32_t left = 0;        // pixels scrolled sideways
    int16_t askedHeight = 0;  // the height the list was given, before it is cut to whole lines
    ScrollTracking tracking;
};

// What a dialog window adds to a window.
struct DialogState {
    DLGPROC proc = nullptr;  // set once the controls exist, so WM_CREATE never reaches it
    std::string templateName;
    bool ended = false;      // EndDialog was called
    int16_t result = 0;      // the EndDialog value
    HWND savedFocus = 0;     // the control that had the focus when the dialog was deactivated
    HWND disabledOwner = 0;  // the owner a modal dialog disabled, enabled again at its end
    // The push button that is the default while the focus is on no push button: the
    // template's first BS_DEFPUSHBUTTON, else IDOK.
    int16_t defaultId = IDOK;
};

struct Window {
    HWND handle = 0;
    const WindowClass* windowClass = nullptr;
    WNDPROC proc = nullptr;
    HINSTANCE instance = 0;
    std::string text;
    DWORD style = 0;  // WS_VISIBLE and WS_DISABLED kept up to date
    HWND parent = 0;  // the parent of a child window
    HWND owner = 0;   // the owner of a top-level window
    int16_t id = 0;   // the control id of a child window
    // Child: relative to the parent's client area. Top-level: screen coordinates. Windows
    // have no frame: the client area is the whole window.
    int16_t x = 0, y = 0, width = 0, height = 0;
    std::vector<HWND> children;  // z-order from the top, which is also the tab order
    bool destroying = false;

    bool buttonPressed = false;  // a push button held down by the mouse or the space bar
    HICON icon = 0;              // the picture of an SS_ICON static
    ListBoxState list;
    std::unique_ptr<DialogState> dialog;

    bool isChild() const { return (style & WS_CHILD) != 0; }
    bool visibleBit() const { return (style & WS_VISIBLE) != 0; }
    bool enabledBit() const { return (style & WS_DISABLED) == 0; }
};

}  // namespace brisk::platform::windowing
