#include "platform/desktop/x11/window_identity.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

namespace brisk::platform::x11 {
namespace {

// The class every window of the system gives in WM_CLASS; the instance is the program's name.
constexpr char kClassName[] = "Brisklane";

// WM_HINTS: the window takes the focus when the window manager gives it, and starts normal.
struct WmHints {
    enum : uint32_t { InputHint = 1, StateHint = 2 };
    uint32_t flags, input, initialState, iconPixmap, iconWindow, iconX, iconY, iconMask,
        windowGroup;
};
constexpr uint32_t kNormalState = 1;

// _MOTIF_WM_HINTS, as window managers read it.
struct MotifHints {
    enum : uint32_t { Functions = 1, Decorations = 2 };
    enum : uint32_t { FunctionMove = 4, FunctionMinimize = 8, FunctionClose = 32 };
    enum : uint32_t { DecorBorder = 2, DecorTitle = 8, DecorMenu = 16, DecorMinimize = 32 };
    uint32_t flags, functions, decorations;
    int32_t inputMode;
    uint32_t status;
};

void setString(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
               const std::string& value) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(value.size()), value.data());
}

std::string hostName() {
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) return {};
    return name.data();
}

}  // namespace

void announce(Connection& connection, xcb_window_t window, const WindowIdentity& identity) {
    xcb_connection_t* c = connection.xcb();
    // "instance\0class\0"
    std::string wmClass = program_invocation_short_name;
    wmClass += '\0';
    wmClass += kClassName;
    wmClass += '\0';
    setString(c, window, XCB_ATOM_WM_CLASS, wmClass);
    setString(c, window, XCB_ATOM_WM_CLIENT_MACHINE, hostName());
    const auto pid = static_cast<uint32_t>(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, connection.netWmPid, XCB_ATOM_CARDINAL,
                        32, 1, &pid);
    const xcb_atom_t type =
        identity.dialog ? connection.netWmWindowTypeDialog : connection.netWmWindowTypeNormal;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, connection.netWmWindowType, XCB_ATOM_ATOM,
                        32, 1, &type);

    WmHints hints{};
    hints.flags = WmHints::InputHint | WmHints::StateHint;
    hints.input = 1;
    hints.initialState = kNormalState;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        sizeof hints / 4, &hints);

    MotifHints motif{};
    motif.flags = MotifHints::Functions | MotifHints::Decorations;
    motif.functions = MotifHints::FunctionMove | MotifHints::FunctionClose;
    motif.decorations = MotifHints::DecorBorder | MotifHints::DecorTitle | MotifHints::DecorMenu;
    if (identity.minimizable) {
        motif.functions |= MotifHints::FunctionMinimize;
        motif.decorations |= MotifHints::DecorMinimize;
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, connection.motifWmHints,
                        connection.motifWmHints, 32, sizeof motif / 4, &motif);

    if (!identity.icon.empty()) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, connection.netWmIcon,
                            XCB_ATOM_CARDINAL, 32, static_cast<uint32_t>(identity.icon.size()),
                            identity.icon.data());
    }
}

}  // namespace brisk::platform::x11
