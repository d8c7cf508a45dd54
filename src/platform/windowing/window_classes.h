// Window classes: the predefined control classes and those a program registers.
#pragma once

#include <brisklane/platform.h>

#include <string>

namespace brisk::platform::windowing {

struct WindowClass {
    std::string name;  // as registered; compared without regard to case
    ATOM atom = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    bool predefined = false;
};

// The class of a name, or of a class atom given as an integer name; nullptr when unknown.
const WindowClass* findClass(const char* nameOrAtom);

// The class the dialog manager makes dialog windows of.
inline constexpr const char* kDialogClassName = "#32770";

// Forgets every registered class and sets up the predefined ones.
void resetClasses();

}  // namespace brisk::platform::windowing
