// A fresh system with a window class whose procedure records every message and lets each
// test decide what a window does with it, and a dialog template of this folder's own.
#pragma once

#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include <functional>
#include <optional>
#include <vector>

#include "support/platform_fixture.h"

namespace brisk::test {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD tick;  // tick count when it arrived, read without charging the clock
};

class WindowingTest : public PlatformTest {
public:
    static constexpr HINSTANCE kInstance = 0x4242;
    static constexpr const char* kClass = "TestWindow";
    static constexpr const char* kDialog = "TEST_DIALOG";
    // Controls of TEST_DIALOG, in tab order: the text, OK (default), Other, the list.
    static constexpr int16_t kText = 100;
    static constexpr int16_t kOther = 101;
    static constexpr int16_t kList = 102;

protected:
    // What a test window does: a result for the message, or nullopt for DefWindowProc.
    using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

    void SetUp() override;
    void TearDown() override;

    // A top-level window of the test class (WS_VISIBLE in `style` shows and activates it).
    HWND makeWindow(DWORD style = WS_OVERLAPPED, HWND owner = 0);
    HWND makeChild(HWND parent, int16_t id, int16_t x = 0, int16_t y = 0, int16_t width = 50,
                   int16_t height = 20, const char* className = kClass, DWORD style = 0);

    // Dispatches what comes, idling when nothing does, for `ms` of virtual time and then
    // until nothing is left.
    static void pumpFor(uint32_t ms);
    // Messages of one number received by a window, in order.
    static std::vector<Received> received(HWND window, UINT message);

    static Handler handler;
    static std::vector<Received> log;

private:
    static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// A dialog procedure that records the messages it gets and answers from a handler.
class DialogTest : public WindowingTest {
protected:
    using DialogHandler = std::function<BOOL(HWND, UINT, WPARAM, LPARAM)>;
    void SetUp() override;
    static DialogHandler dialogHandler;
    static std::vector<Received> dialogLog;
    static BOOL dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND wParams the dialog procedure got.
    static std::vector<WPARAM> commands();
};

}  // namespace brisk::test
