// Sending, dispatching and translating messages.
#include <vector>

#include "platform/system.h"
#include "platform/windowing/message_queue.h"
#include "platform/windowing/timers.h"
#include "platform/windowing/window_table.h"

using namespace brisk::platform::windowing;

namespace {

LRESULT callProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const Window* target = findWindow(window);
    if (target == nullptr) return 0;
    return target->proc(window, message, wParam, lParam);
}

// The character a key makes without Shift, 0 for a key that makes none.
char characterOf(WPARAM virtualKey) {
    if (virtualKey >= '0' && virtualKey <= '9') return static_cast<char>(virtualKey);
    if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<char>(virtualKey - 'A' + 'a');
    switch (virtualKey) {
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_SPACE:
            return static_cast<char>(virtualKey);
        default:
            return 0;
    }
}

}  // namespace

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    brisk::platform::ensureStarted();
    if (window == HWND_BROADCAST) {
        // Receivers may create or destroy windows while the broadcast goes on: it reaches
        // the windows that were there when it began and still are.
        const std::vector<HWND> receivers = topLevelByCreation();
        for (const HWND receiver : receivers) callProcedure(receiver, message, wParam, lParam);
        return 0;
    }
    return callProcedure(window, message, wParam, lParam);
}

LRESULT DispatchMessage(const MSG* msg) {
    brisk::platform::ensureStartedUncounted();
    if (msg == nullptr || findWindow(msg->hwnd) == nullptr) return 0;
    if (msg->message == WM_TIMER) {
        if (const TIMERPROC proc = timerProcOf(msg->hwnd, msg->wParam)) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
            return 0;
        }
    }
    return callProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) {
    brisk::platform::ensureStartedUncounted();
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    const char character = characterOf(msg->wParam);
    if (character == 0) return FALSE;
    const UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    PostMessage(msg->hwnd, charMessage, static_cast<WPARAM>(character), msg->lParam);
    return TRUE;
}
