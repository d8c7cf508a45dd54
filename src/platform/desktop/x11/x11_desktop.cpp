#include "platform/desktop/x11/x11_desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/windowing/focus.h"
#include "platform/windowing/user_input.h"
#include "platform/windowing/window_classes.h"
#include "platform/windowing/window_table.h"
#include "platform/desktop/x11/keys.h"
#include "platform/desktop/x11/painter.h"

namespace brisk::platform::x11 {

using windowing::Window;

namespace {

// The longest a repaint waits behind another of the same window: changes that come faster
// (a monitor line per byte of a transfer) are drawn together.
constexpr uint64_t kPaintIntervalMicros = 20'000;
// Two presses of a button this close in time and place are a double-click.
constexpr xcb_timestamp_t kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 4;

constexpr uint8_t kLeftButton = 1;
constexpr uint8_t kRightButton = 3;
constexpr uint8_t kWheelUp = 4;
constexpr uint8_t kWheelDown = 5;
constexpr WPARAM kAltKey = 0x12;  // VK_MENU

// An answer for a box when the display is gone: what a box left unanswered gives.
int16_t unattendedAnswer(UINT style) { return (style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK; }

// The icon of a window's class, else of its owner's, and so on up: a dialog and a box show
// the icon of the program's window they belong to.
HICON iconOf(HWND handle) {
    for (const Window* window = windowing::findWindow(handle); window != nullptr;
         window = windowing::findWindow(window->owner)) {
        if (window->windowClass->icon != 0) return window->windowClass->icon;
    }
    return 0;
}

WindowIdentity identityOf(const Window& window) {
    WindowIdentity identity;
    identity.dialog = window.dialog != nullptr;
    identity.minimizable = (window.style & WS_MINIMIZEBOX) != 0;
    identity.icon = iconImages(iconOf(window.handle));
    return identity;
}

Placement placementOf(const Window& window) {
    return Placement{window.x, window.y, static_cast<uint16_t>(window.width > 0 ? window.width : 1),
                     static_cast<uint16_t>(window.height > 0 ? window.height : 1)};
}

}  // namespace

X11Desktop::X11Desktop(std::unique_ptr<Connection> connection, std::shared_ptr<Desktop> beside)
    : connection_(std::move(connection)), beside_(std::move(beside)) {}

// The desktop does not leave the clock's wake sources here: it is in force until another
// system start replaces it, and that start has cleared the sources already; at exit the
// clock may be gone before it.
X11Desktop::~X11Desktop() {
    boxes_.clear();
    views_.clear();
    xcb_flush(connection_->xcb());
}

int16_t X11Desktop::screenWidth() const {
    return static_cast<int16_t>(connection_->screen().width_in_pixels);
}

int16_t X11Desktop::screenHeight() const {
    return static_cast<int16_t>(connection_->screen().height_in_pixels);
}

bool X11Desktop::connected() {
    if (!connection_->broken()) return true;
    if (!lostReported_) {
        lostReported_ = true;
        std::fprintf(stderr,
                     "brisk: the connection to the X display was lost; windows are no longer "
                     "shown and message boxes get their default answers\n");
    }
    return false;
}

pollfd X11Desktop::watched() const {
    return pollfd{connection_->fd(), static_cast<short>(connection_->broken() ? 0 : POLLIN), 0};
}

void X11Desktop::joinClock() {
    // Each system start clears the clock's sources; joining again costs a look.
    addWakeSource(this);
    addReadySource(this);
}

// ---------------------------------------------------------------------------------------
// Desktop hooks
// ---------------------------------------------------------------------------------------

std::optional<int16_t> X11Desktop::messageBoxShown(const MessageBoxRecord& box) {
    if (beside_) beside_->messageBoxElsewhere(box, std::nullopt);
    if (!connected()) return answered(box, unattendedAnswer(box.style));
    sync();
    WindowIdentity identity;
    identity.dialog = true;
    identity.icon = iconImages(iconOf(windowing::topLevelOf(box.owner)));
    boxes_.push_back(std::make_unique<BoxView>(*connection_, box,
                                               idOf(windowing::topLevelOf(box.owner)), identity,
                                               screenWidth(), screenHeight()));
    XWindow& window = boxes_.back()->window();
    window.show(true);
    // Without a window manager the box is on the screen once the server has mapped it and
    // can take the focus at once; with one, the focus follows when it has been mapped.
    giveFocus(window.id());
    boxes_.back()->paint();
    xcb_flush(connection_->xcb());
    return std::nullopt;
}

std::optional<int16_t> X11Desktop::messageBoxPoll(const MessageBoxRecord& box) {
    service();
    for (auto it = boxes_.begin(); it != boxes_.end(); ++it) {
        if ((*it)->record() != &box) continue;
        const std::optional<int16_t> answer =
            connected() ? (*it)->answer() : unattendedAnswer(box.style);
        if (answer) {
            answered(box, *answer);
            handBack_ = handBack_ || (*it)->window().viewable();
            boxes_.erase(it);
            focused_ = 0;  // the focus goes back to the active window
            xcb_flush(connection_->xcb());
        }
        return answer;
    }
    return answered(box, unattendedAnswer(box.style));
}

int16_t X11Desktop::answered(const MessageBoxRecord& box, int16_t answer) {
    if (beside_) beside_->messageBoxElsewhere(box, answer);
    return answer;
}

void X11Desktop::windowChanged(HWND window) {
    joinClock();
    if (const HWND top = windowing::topLevelOf(window); top != 0) {
        if (auto it = views_.find(top); it != views_.end()) it->second.dirty = true;
    }
    if (beside_) beside_->windowChanged(window);
}

void X11Desktop::listLineAdded(HWND list, const std::string& line) {
    windowChanged(list);
    if (beside_) beside_->listLineAdded(list, line);
}

void X11Desktop::idle() {
    joinClock();
    if (beside_) beside_->idle();
    service();
}

// ---------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------

void X11Desktop::service() {
    if (inService_ || !connected()) return;
    inService_ = true;
    readEvents();
    sync();
    paintDue();
    followActivation();
    xcb_flush(connection_->xcb());
    // Replies the drawing waited for may have brought events along, which the descriptor
    // no longer shows: take them now, so that the wait can sleep.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_->xcb())) {
        handle(*event);
        std::free(event);
    }
    inService_ = false;
}

void X11Desktop::readEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_->xcb())) {
        handle(*event);
        std::free(event);
    }
}

void X11Desktop::handle(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7F) {
        case XCB_EXPOSE: {
            const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
            if (expose.count != 0) break;
            if (BoxView* box = boxOf(expose.window)) {
                box->paint();
            } else if (const HWND handle = handleOf(expose.window)) {
                views_[handle].dirty = true;
                views_[handle].paintedAt.reset();
            }
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto& map = reinterpret_cast<const xcb_map_notify_event_t&>(event);
            if (BoxView* box = boxOf(map.window)) {
                box->window().noteViewable(true);
                giveFocus(map.window);
            } else if (const HWND handle = handleOf(map.window)) {
                views_[handle].window->noteViewable(true);
                if (handle == windowing::activeWindow()) focused_ = 0;  // focus it now
            }
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto& unmap = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
            if (const HWND handle = handleOf(unmap.window)) {
                views_[handle].window->noteViewable(false);
            }
            break;
        }
        case XCB_KEY_PRESS:
            key(reinterpret_cast<const xcb_key_press_event_t&>(event), true);
            break;
        case XCB_KEY_RELEASE:
            key(reinterpret_cast<const xcb_key_press_event_t&>(event), false);
            break;
        case XCB_BUTTON_PRESS:
            button(reinterpret_cast<const xcb_button_press_event_t&>(event), true);
            break;
        case XCB_BUTTON_RELEASE:
            button(reinterpret_cast<const xcb_button_press_event_t&>(event), false);
            break;
        case XCB_MOTION_NOTIFY:
            motion(reinterpret_cast<const xcb_motion_notify_event_t&>(event));
            break;
        case XCB_FOCUS_IN:
            focusIn(reinterpret_cast<const xcb_focus_in_event_t&>(event));
            break;
        case XCB_CONFIGURE_NOTIFY:
            moved(reinterpret_cast<const xcb_configure_notify_event_t&>(event));
            break;
        case XCB_CLIENT_MESSAGE: {
            const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
            if (message.type == connection_->wmProtocols &&
                message.data.data32[0] == connection_->wmDeleteWindow) {
                closeRequested(message.window);
            }
            break;
        }
        default:
            break;  // errors of requests on windows already gone, and the rest
    }
}

void X11Desktop::key(const xcb_key_press_event_t& event, bool down) {
    const xcb_keysym_t keysym = connection_->keysym(event.detail);
    if (BoxView* box = boxOf(event.event)) {
        if (down) box->key(keysym);
        return;
    }
    const HWND handle = handleOf(event.event);
    const std::optional<WPARAM> virtualKey = virtualKeyOf(keysym);
    if (handle == 0 || !virtualKey) return;
    // A key typed into a window that is not the active one makes it active first, as the
    // window manager's focus change would have.
    if (down && handle != windowing::activeWindow()) windowing::queueActivation(handle);
    const bool alt = (event.state & XCB_MOD_MASK_1) != 0 || *virtualKey == kAltKey;
    windowing::queueKeyToFocus(*virtualKey, down, alt);
}

void X11Desktop::button(const xcb_button_press_event_t& event, bool down) {
    if (event.detail == kWheelUp || event.detail == kWheelDown) {
        // A notch of the wheel is a press and a release of its button: the press turns it.
        const HWND handle = handleOf(event.event);
        if (!down || handle == 0) return;
        const auto distance = static_cast<int16_t>(event.detail == kWheelUp ? WHEEL_DELTA : -WHEEL_DELTA);
        windowing::queueMouse(handle, WM_MOUSEWHEEL, static_cast<WPARAM>(distance),
                              POINT{event.event_x, event.event_y});
        return;
    }
    if (event.detail != kLeftButton && event.detail != kRightButton) return;
    const bool left = event.detail == kLeftButton;
    if (BoxView* box = boxOf(event.event)) {
        if (!left) return;
        if (down) {
            box->buttonPress(event.event_x, event.event_y);
        } else {
            box->buttonRelease(event.event_x, event.event_y);
        }
        return;
    }
    const HWND handle = handleOf(event.event);
    if (handle == 0) return;
    handBack_ = false;  // what comes next is the user's doing
    const POINT point{event.event_x, event.event_y};
    if (!down) {
        windowing::queueMouse(handle, left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, point);
        return;
    }
    const bool isDouble = left && !lastClick_.wasDouble && lastClick_.window == event.event &&
                          lastClick_.button == event.detail &&
                          event.time - lastClick_.time <= kDoubleClickMs &&
                          std::abs(event.event_x - lastClick_.x) <= kDoubleClickDistance &&
                          std::abs(event.event_y - lastClick_.y) <= kDoubleClickDistance;
    lastClick_ =
        Click{event.event, event.detail, event.time, event.event_x, event.event_y, isDouble};
    const UINT message = !left ? WM_RBUTTONDOWN : isDouble ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    windowing::queueMouse(handle, message,
                          left ? windowing::kLeftButtonHeld : windowing::kRightButtonHeld, point);
}

void X11Desktop::motion(const xcb_motion_notify_event_t& event) {
    // Only moves with a button held are asked for: a drag (a scroll bar's thumb).
    const HWND handle = handleOf(event.event);
    if (handle == 0) return;
    WPARAM held = 0;
    if ((event.state & XCB_BUTTON_MASK_1) != 0) held |= windowing::kLeftButtonHeld;
    if ((event.state & XCB_BUTTON_MASK_3) != 0) held |= windowing::kRightButtonHeld;
    windowing::queueMouse(handle, WM_MOUSEMOVE, held, POINT{event.event_x, event.event_y});
}

void X11Desktop::closeRequested(xcb_window_t window) {
    if (BoxView* box = boxOf(window)) {
        box->closeRequested();
        return;
    }
    // The window manager's close is the keyboard's: Alt+F4 in that window, so that a window
    // which refuses Alt+F4 refuses it too.
    if (const HWND handle = handleOf(window)) {
        windowing::queueKeyToWindow(handle, VK_F4, true, true);
        windowing::queueKeyToWindow(handle, VK_F4, false, true);
    }
}

void X11Desktop::focusIn(const xcb_focus_in_event_t& event) {
    // Focus changes this desktop asked for itself (and any the server reports from before
    // that request) are already the platform's; so are those of a keyboard grab (the window
    // manager's own keys).
    if (event.mode != XCB_NOTIFY_MODE_NORMAL) return;
    if (focusRequested_ && static_cast<int16_t>(event.sequence - focusRequest_) <= 0) return;
    const HWND handle = handleOf(event.event);
    if (handle == 0 || handle == windowing::activeWindow()) return;
    // The window manager hands the focus on when a window of ours goes away, and may do so
    // while the window the platform has made active is not yet on the screen: that is not
    // the user's choice. The active window takes the focus back.
    const auto active = views_.find(windowing::activeWindow());
    const bool owed = active != views_.end() && focused_ != active->first;
    if (handBack_ || owed) {
        handBack_ = false;
        focused_ = 0;
        return;
    }
    windowing::queueActivation(handle);
}

void X11Desktop::moved(const xcb_configure_notify_event_t& event) {
    // Only the window manager's own notices (sent events) give the place on the screen.
    if ((event.response_type & 0x80) == 0) return;
    const HWND handle = handleOf(event.window);
    const Window* window = windowing::findWindow(handle);
    if (window == nullptr || (window->x == event.x && window->y == event.y)) return;
    windowing::queueMove(handle, event.x, event.y);
}

// ---------------------------------------------------------------------------------------
// The windows of the platform on the display
// ---------------------------------------------------------------------------------------

void X11Desktop::sync() {
    for (auto it = views_.begin(); it != views_.end();) {
        const Window* window = windowing::findWindow(it->first);
        if (window == nullptr || window->isChild()) {
            handBack_ = handBack_ || it->second.window->viewable();
            it = views_.erase(it);
        } else {
            ++it;
        }
    }
    for (const HWND handle : windowing::topLevelByCreation()) syncView(handle);
}

void X11Desktop::syncView(HWND handle) {
    const Window* window = windowing::findWindow(handle);
    const bool shown = window->visibleBit();
    auto it = views_.find(handle);
    if (it == views_.end()) {
        if (!shown) return;
        View view;
        view.window = std::make_unique<XWindow>(*connection_, placementOf(*window), window->text,
                                                idOf(window->owner), identityOf(*window));
        it = views_.emplace(handle, std::move(view)).first;
    }
    XWindow& x = *it->second.window;
    const Placement placement = placementOf(*window);
    if (!(x.placement() == placement)) {
        x.place(placement);
        it->second.dirty = true;
    }
    if (x.title() != window->text) x.setTitle(window->text);
    if (const xcb_window_t owner = idOf(window->owner); owner != x.owner()) x.setOwner(owner);
    if (!shown && x.viewable()) handBack_ = true;
    x.show(shown);
}

void X11Desktop::paintDue() {
    const uint64_t now = nowMicros();
    repaintDue_.reset();
    for (auto& [handle, view] : views_) {
        if (!view.dirty || !view.window->shown()) continue;
        if (view.paintedAt && now - *view.paintedAt < kPaintIntervalMicros) {
            const uint64_t due = *view.paintedAt + kPaintIntervalMicros;
            repaintDue_ = repaintDue_ ? std::min(*repaintDue_, due) : due;
            continue;
        }
        view.window->paint([handle = handle](cairo_t* cr) { paintWindow(cr, handle); });
        view.dirty = false;
        view.paintedAt = now;
    }
}

void X11Desktop::followActivation() {
    // The window the platform made active gets the X input focus and comes to the front,
    // unless a box is up (the box has it).
    const HWND active = windowing::activeWindow();
    if (active == focused_ || !boxes_.empty()) return;
    const auto it = views_.find(active);
    if (it == views_.end() || !it->second.window->viewable()) return;
    focused_ = active;
    // Raised with the windows it owns above it, as owned windows always are.
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_->xcb(), it->second.window->id(), XCB_CONFIG_WINDOW_STACK_MODE,
                         &above);
    for (const auto& [handle, view] : views_) {
        const Window* window = windowing::findWindow(handle);
        if (window != nullptr && window->owner == active && view.window->shown()) {
            xcb_configure_window(connection_->xcb(), view.window->id(),
                                 XCB_CONFIG_WINDOW_STACK_MODE, &above);
        }
    }
    giveFocus(it->second.window->id());
}

void X11Desktop::giveFocus(xcb_window_t window) {
    const xcb_void_cookie_t request = xcb_set_input_focus(
        connection_->xcb(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    focusRequest_ = static_cast<uint16_t>(request.sequence);
    focusRequested_ = true;
}

HWND X11Desktop::handleOf(xcb_window_t window) const {
    for (const auto& [handle, view] : views_) {
        if (view.window->id() == window) return handle;
    }
    return 0;
}

BoxView* X11Desktop::boxOf(xcb_window_t window) {
    for (const auto& box : boxes_) {
        if (box->window().id() == window) return box.get();
    }
    return nullptr;
}

xcb_window_t X11Desktop::idOf(HWND handle) const {
    const auto it = views_.find(handle);
    return it == views_.end() ? XCB_NONE : it->second.window->id();
}

}  // namespace brisk::platform::x11
