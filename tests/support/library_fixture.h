// A fresh system with the library loaded, and what a test needs to act as its client: a
// message loop, actions at chosen times (also inside the library's modal loops), and views
// of what the user sees.
#pragma once

#include <brisklane/platform.h>
#include <brisklane/serial.h>

#include <functional>
#include <string>
#include <vector>

#include "library/core/library_state.h"
#include "support/platform_fixture.h"
#include "support/test_window.h"

namespace brisk::test {

class LibraryTest : public PlatformTest {
protected:
    static LibraryState& lib() { return state(); }
    // The lines of the monitor list; none when there is no list.
    static std::vector<std::string> monitorLines();
    // The client's own message loop, for `ms` of virtual time.
    static void runMessageLoop(uint32_t ms);
    const std::vector<MessageBoxRecord>& boxes() { return desktop().boxes(); }
};

// Actions run from the client's timer at chosen times after creation, wherever the thread
// pumps: in the client's loop, in the library's waits, in modal dialogs and message boxes.
class TimedActions : public TestWindow {
public:
    TimedActions();

    // Runs `action` once, `afterMs` after the previous action was scheduled to run.
    TimedActions& then(uint32_t afterMs, std::function<void()> action);
    bool done() const { return next_ == actions_.size(); }

private:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;

    struct Action {
        uint32_t dueTick;
        std::function<void()> run;
    };
    uint32_t lastDue_;
    std::vector<Action> actions_;
    size_t next_ = 0;
};

// The first top-level window made from the dialog template `name`; 0 when none is up.
HWND findDialog(const char* name);
std::string controlText(HWND dialog, int16_t id);

}  // namespace brisk::test
