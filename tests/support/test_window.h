// A hidden top-level window of a test client, whose messages go to the object's handle().
#pragma once

#include <brisklane/platform.h>

namespace brisk::test {

class TestWindow {
public:
    explicit TestWindow(const char* title);
    virtual ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND window() const { return window_; }

protected:
    // Messages of the window once it is made; the default handling for the rest.
    virtual LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = 0;
};

}  // namespace brisk::test
