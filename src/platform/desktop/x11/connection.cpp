#include "platform/desktop/x11/connection.h"

#include <cstdlib>
#include <cstring>

namespace brisk::platform::x11 {
namespace {

xcb_visualtype_t* rootVisual(const xcb_screen_t& screen) {
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem;
         xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == screen.root_visual) return visual.data;
        }
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<Connection> Connection::open(std::string& error) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        error = "no X display: DISPLAY is not set";
        return nullptr;
    }
    int screenNumber = 0;
    xcb_connection_t* xcb = xcb_connect(display, &screenNumber);
    if (xcb_connection_has_error(xcb) != 0) {
        xcb_disconnect(xcb);
        error = std::string("cannot open the X display ") + display +
                ": the server cannot be reached or refuses the connection";
        return nullptr;
    }
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(xcb));
    for (int i = 0; i < screenNumber && screen.rem; ++i) xcb_screen_next(&screen);
    if (screen.rem == 0) {
        xcb_disconnect(xcb);
        error = std::string("the X display ") + display + " has no such screen";
        return nullptr;
    }
    std::unique_ptr<Connection> connection(new Connection(xcb, screen.data));
    if (connection->visual_ == nullptr || connection->screen_->root_depth < 24) {
        error = std::string("the X display ") + display + " has no true-colour screen";
        return nullptr;
    }
    return connection;
}

Connection::Connection(xcb_connection_t* xcb, xcb_screen_t* screen)
    : xcb_(xcb),
      screen_(screen),
      visual_(rootVisual(*screen)),
      keySymbols_(xcb_key_symbols_alloc(xcb)) {
    wmProtocols = intern("WM_PROTOCOLS");
    wmDeleteWindow = intern("WM_DELETE_WINDOW");
    netWmName = intern("_NET_WM_NAME");
    utf8String = intern("UTF8_STRING");
    netWmPid = intern("_NET_WM_PID");
    netWmIcon = intern("_NET_WM_ICON");
    netWmWindowType = intern("_NET_WM_WINDOW_TYPE");
    netWmWindowTypeNormal = intern("_NET_WM_WINDOW_TYPE_NORMAL");
    netWmWindowTypeDialog = intern("_NET_WM_WINDOW_TYPE_DIALOG");
    netActiveWindow = intern("_NET_ACTIVE_WINDOW");
    motifWmHints = intern("_MOTIF_WM_HINTS");
}

Connection::~Connection() {
    if (keySymbols_ != nullptr) xcb_key_symbols_free(keySymbols_);
    xcb_disconnect(xcb_);
}

xcb_atom_t Connection::intern(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        xcb_, xcb_intern_atom(xcb_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (reply == nullptr) return XCB_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

xcb_keysym_t Connection::keysym(xcb_keycode_t key) const {
    return xcb_key_symbols_get_keysym(keySymbols_, key, 0);
}

}  // namespace brisk::platform::x11
