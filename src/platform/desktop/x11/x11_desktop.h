// The X11 desktop: every visible top-level window and dialog of the system as a window on
// the X display, drawn from the platform's state; message boxes as windows of their own;
// X keys, clicks, focus changes and close requests put into the platform's input queue, as
// injected input is. The X connection is one more descriptor of the idle wait (a ready
// source), and a repaint held back to keep the rate down is a wake source's due time.
#pragma once

#include <brisklane/platform_control.hpp>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/clock/scheduler.h"
#include "platform/desktop/x11/box_view.h"
#include "platform/desktop/x11/connection.h"
#include "platform/desktop/x11/x_window.h"

namespace brisk::platform::x11 {

class X11Desktop final : public Desktop, public WakeSource, public ReadySource {
public:
    // `beside`: a desktop that hears of every change as well and idles with this one (a
    // console that prints the monitor lines); it is never asked about a box, only told of
    // each box and its answer (messageBoxElsewhere). May be null.
    X11Desktop(std::unique_ptr<Connection> connection, std::shared_ptr<Desktop> beside);
    ~X11Desktop() override;

    int16_t screenWidth() const;
    int16_t screenHeight() const;

    std::optional<int16_t> messageBoxShown(const MessageBoxRecord& box) override;
    std::optional<int16_t> messageBoxPoll(const MessageBoxRecord& box) override;
    void windowChanged(HWND window) override;
    void listLineAdded(HWND list, const std::string& line) override;
    void idle() override;

    std::optional<uint64_t> nextDue() const override { return repaintDue_; }
    void runDue(uint64_t /*now*/) override { service(); }
    pollfd watched() const override;
    void ready(short /*revents*/) override { service(); }

private:
    struct View {
        std::unique_ptr<XWindow> window;
        bool dirty = true;
        std::optional<uint64_t> paintedAt;  // system microseconds
    };
    struct Click {
        xcb_window_t window = XCB_NONE;
        uint8_t button = 0;
        xcb_timestamp_t time = 0;
        int16_t x = 0, y = 0;
        bool wasDouble = false;
    };

    // Tells the desktop beside of the answer; the answer.
    int16_t answered(const MessageBoxRecord& box, int16_t answer);
    void joinClock();
    void service();
    void readEvents();
    void handle(const xcb_generic_event_t& event);
    void key(const xcb_key_press_event_t& event, bool down);
    void button(const xcb_button_press_event_t& event, bool down);
    void motion(const xcb_motion_notify_event_t& event);
    void closeRequested(xcb_window_t window);
    void focusIn(const xcb_focus_in_event_t& event);
    void moved(const xcb_configure_notify_event_t& event);
    void sync();
    void syncView(HWND handle);
    void paintDue();
    void followActivation();
    void giveFocus(xcb_window_t window);
    bool connected();

    HWND handleOf(xcb_window_t window) const;
    BoxView* boxOf(xcb_window_t window);
    xcb_window_t idOf(HWND handle) const;

    std::unique_ptr<Connection> connection_;
    std::shared_ptr<Desktop> beside_;
    std::map<HWND, View> views_;
    std::vector<std::unique_ptr<BoxView>> boxes_;
    HWND focused_ = 0;           // the platform window whose X window was given the focus
    uint16_t focusRequest_ = 0;  // the sequence number of that request
    bool focusRequested_ = false;
    bool handBack_ = false;  // a window of ours left the screen: the next focus change is the
                             // window manager's, not the user's
    Click lastClick_;
    bool inService_ = false;
    bool lostReported_ = false;
    std::optional<uint64_t> repaintDue_;  // a repaint held back until then
};

}  // namespace brisk::platform::x11
