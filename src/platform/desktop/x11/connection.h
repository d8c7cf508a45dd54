// The X server connection of the X11 desktop: the screen, its visual, the atoms the window
// manager protocol needs and the keyboard map.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <memory>
#include <string>

namespace brisk::platform::x11 {

class Connection {
public:
    // Connects to the display that DISPLAY names; nullptr, with `error` saying why, when
    // DISPLAY is not set or the server cannot be reached or refuses.
    static std::unique_ptr<Connection> open(std::string& error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* xcb() const { return xcb_; }
    const xcb_screen_t& screen() const { return *screen_; }
    xcb_visualtype_t* visual() const { return visual_; }
    int fd() const { return xcb_get_file_descriptor(xcb_); }
    // The server went away or the connection failed.
    bool broken() const { return xcb_connection_has_error(xcb_) != 0; }
    // The unshifted key symbol of a key.
    xcb_keysym_t keysym(xcb_keycode_t key) const;

    xcb_atom_t wmProtocols = XCB_NONE;
    xcb_atom_t wmDeleteWindow = XCB_NONE;
    xcb_atom_t netWmName = XCB_NONE;
    xcb_atom_t utf8String = XCB_NONE;
    xcb_atom_t netWmPid = XCB_NONE;
    xcb_atom_t netWmIcon = XCB_NONE;
    xcb_atom_t netWmWindowType = XCB_NONE;
    xcb_atom_t netWmWindowTypeNormal = XCB_NONE;
    xcb_atom_t netWmWindowTypeDialog = XCB_NONE;
    xcb_atom_t netActiveWindow = XCB_NONE;
    xcb_atom_t motifWmHints = XCB_NONE;

private:
    Connection(xcb_connection_t* xcb, xcb_screen_t* screen);
    xcb_atom_t intern(const char* name);

    xcb_connection_t* xcb_;
    xcb_screen_t* screen_;
    xcb_visualtype_t* visual_ = nullptr;
    xcb_key_symbols_t* keySymbols_ = nullptr;
};

}  // namespace brisk::platform::x11
