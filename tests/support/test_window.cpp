#include "support/test_window.h"

#include <map>

namespace brisk::test {
namespace {

constexpr const char* kTestWindowClass = "BriskTestWindow";

std::map<HWND, TestWindow*>& owners() {
    static std::map<HWND, TestWindow*> theOwners;
    return theOwners;
}

}  // namespace

TestWindow::TestWindow(const char* title) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &TestWindow::procedure;
    wc.lpszClassName = kTestWindowClass;
    RegisterClass(&wc);  // fails harmlessly when the class exists already
    window_ = CreateWindow(kTestWindowClass, title, 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    owners()[window_] = this;
}

TestWindow::~TestWindow() {
    owners().erase(window_);
    if (IsWindow(window_)) DestroyWindow(window_);
}

LRESULT TestWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window_, message, wParam, lParam);
}

LRESULT TestWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto found = owners().find(window);
    if (found == owners().end()) return DefWindowProc(window, message, wParam, lParam);
    return found->second->handle(message, wParam, lParam);
}

}  // namespace brisk::test
