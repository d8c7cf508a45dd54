// Making and destroying windows, shared by CreateWindow and the dialog manager.
#pragma once

#include <memory>

#include "platform/windowing/window.h"
#include "platform/windowing/window_classes.h"

namespace brisk::platform::windowing {

struct NewWindow {
    const WindowClass* windowClass = nullptr;
    const char* title = nullptr;
    DWORD style = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
    HWND parent = 0;  // the parent of a child, the owner of a top-level window
    int16_t id = 0;
    HINSTANCE instance = 0;
    LPARAM createData = 0;
    std::unique_ptr<DialogState> dialog;
};

// Makes the window and sends WM_CREATE; shows it when the style has WS_VISIBLE. 0 when the
// parent is not a window or WM_CREATE refused (-1).
HWND createWindow(NewWindow request);

}  // namespace brisk::platform::windowing
