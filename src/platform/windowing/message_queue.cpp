#include "platform/windowing/message_queue.h"

#include <deque>

#include "platform/clock/scheduler.h"
#include "platform/system.h"
#include "platform/windowing/input_queue.h"
#include "platform/windowing/message_filter.h"
#include "platform/windowing/timers.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {
namespace {

struct Queue {
    std::deque<MSG> posted;
    bool quitPosted = false;
    int16_t quitCode = 0;
};

Queue& queue() {
    static Queue theQueue;
    return theQueue;
}

bool takePosted(MSG& msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    auto& posted = queue().posted;
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        if (!passesFilter(it->hwnd, it->message, window, filterMin, filterMax)) continue;
        msg = *it;
        if (remove) posted.erase(it);
        return true;
    }
    return false;
}

bool takeQuit(MSG& msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    Queue& q = queue();
    if (!q.quitPosted || !passesFilter(0, WM_QUIT, window, filterMin, filterMax)) return false;
    msg = MSG{0, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, messageTime(), POINT{0, 0}};
    if (remove) q.quitPosted = false;
    return true;
}

}  // namespace

void dropMessagesFor(HWND window) {
    auto& posted = queue().posted;
    std::erase_if(posted, [&](const MSG& m) { return m.hwnd == window; });
    dropInputFor(window);
}

void resetMessageQueue() { queue() = Queue{}; }

}  // namespace brisk::platform::windowing

using namespace brisk::platform::windowing;

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    brisk::platform::ensureStarted();
    auto& posted = queue().posted;
    if (window == HWND_BROADCAST) {
        for (const HWND target : topLevelByCreation()) {
            posted.push_back(MSG{target, message, wParam, lParam, messageTime(), POINT{0, 0}});
        }
        return TRUE;
    }
    if (findWindow(window) == nullptr) return FALSE;
    posted.push_back(MSG{window, message, wParam, lParam, messageTime(), POINT{0, 0}});
    return TRUE;
}

void PostQuitMessage(int16_t exitCode) {
    brisk::platform::ensureStarted();
    queue().quitPosted = true;
    queue().quitCode = exitCode;
}

BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    brisk::platform::ensureStartedUncounted();
    if (msg == nullptr) return FALSE;
    const bool take = (remove & PM_REMOVE) != 0;
    if (takePosted(*msg, window, filterMin, filterMax, take)) return TRUE;
    if (takeQuit(*msg, window, filterMin, filterMax, take)) return TRUE;
    if (takeInput(*msg, window, filterMin, filterMax, take)) return TRUE;
    if (takeTimer(*msg, window, filterMin, filterMax, take)) return TRUE;
    return FALSE;
}

BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    brisk::platform::ensureStarted();
    if (msg == nullptr) return FALSE;
    while (!PeekMessage(msg, window, filterMin, filterMax, PM_REMOVE)) {
        brisk::platform::messageWait();
        brisk::platform::desktop().idle();
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}
