#include "platform/windowing/input_queue.h"

#include <deque>

#include "platform/windowing/focus.h"
#include "platform/windowing/message_filter.h"
#include "platform/windowing/window_table.h"

namespace brisk::platform::windowing {
namespace {

std::deque<InputEvent>& events() {
    static std::deque<InputEvent> theEvents;
    return theEvents;
}

bool contains(const Window& window, int32_t x, int32_t y) {
    return x >= window.x && y >= window.y && x < window.x + window.width &&
           y < window.y + window.height;
}

// The deepest visible child of `handle` under the point (client coordinates of `handle`),
// with the point made relative to it.
HWND hitTest(HWND handle, int32_t& x, int32_t& y) {
    for (;;) {
        const Window* window = findWindow(handle);
        HWND hit = 0;
        for (const HWND child : window->children) {
            const Window* c = findWindow(child);
            if (c->visibleBit() && contains(*c, x, y)) {
                hit = child;
                x -= c->x;
                y -= c->y;
                break;
            }
        }
        if (hit == 0) return handle;
        handle = hit;
    }
}

bool isButtonDown(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK;
}

// The window the event goes to now and its lParam; 0 when it reaches none.
HWND address(const InputEvent& event, LPARAM& lParam) {
    lParam = event.lParam;
    switch (event.target) {
        case InputEvent::Target::Focus: {
            const HWND target = focusWindow() != 0 ? focusWindow() : activeWindow();
            return isEnabledChain(target) ? target : 0;
        }
        case InputEvent::Target::Window:
        case InputEvent::Target::Activation:
            return isEnabledChain(event.window) ? event.window : 0;
        case InputEvent::Target::Point: {
            if (findWindow(event.window) == nullptr) return 0;
            const POINT origin = clientOrigin(event.window);
            int32_t x = event.point.x;
            int32_t y = event.point.y;
            HWND target = captureWindow();
            if (target != 0) {
                const POINT captureOrigin = clientOrigin(target);
                x += origin.x - captureOrigin.x;
                y += origin.y - captureOrigin.y;
            } else {
                if (!isShown(event.window)) return 0;
                target = hitTest(event.window, x, y);
                if (!isEnabledChain(target)) return 0;
            }
            lParam = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
            return target;
        }
    }
    return 0;
}

}  // namespace

void queueInput(const InputEvent& event) { events().push_back(event); }

bool takeInput(MSG& msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    auto& queue = events();
    for (auto it = queue.begin(); it != queue.end();) {
        LPARAM lParam = 0;
        const HWND target = address(*it, lParam);
        if (target == 0) {
            it = queue.erase(it);
            continue;
        }
        if (it->target == InputEvent::Target::Activation) {
            // Taken by whatever looks at the queue first, as the system activates a window
            // the user picks before any message of it is read.
            // Activation sends messages, which may change the queue: look again from the start.
            const HWND topLevel = it->window;
            queue.erase(it);
            if (isShown(topLevel) && topLevel != activeWindow()) activate(topLevel);
            it = queue.begin();
            continue;
        }
        if (!passesFilter(target, it->message, window, filterMin, filterMax)) {
            ++it;
            continue;
        }
        const POINT origin = clientOrigin(it->window);
        msg = MSG{target,
                  it->message,
                  it->wParam,
                  lParam,
                  messageTime(),
                  POINT{static_cast<int16_t>(origin.x + it->point.x),
                        static_cast<int16_t>(origin.y + it->point.y)}};
        if (remove) {
            queue.erase(it);
            // A click on a window of another top-level window activates that one first.
            const HWND topLevel = topLevelOf(target);
            if (isButtonDown(msg.message) && topLevel != activeWindow()) activate(topLevel);
        }
        return true;
    }
    return false;
}

void dropInputFor(HWND window) {
    std::erase_if(events(), [&](const InputEvent& e) {
        return e.target != InputEvent::Target::Focus && e.window == window;
    });
}

void resetInput() { events().clear(); }

}  // namespace brisk::platform::windowing
