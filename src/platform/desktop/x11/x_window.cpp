#include "platform/desktop/x11/x_window.h"

#include <cairo/cairo-xcb.h>

#include <array>

#include "platform/desktop/x11/code_page.h"

namespace brisk::platform::x11 {
namespace {

constexpr uint32_t kEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS |
                             XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
                             XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION |
                             XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                             XCB_EVENT_MASK_FOCUS_CHANGE;

// WM_NORMAL_HINTS: the place is the program's own, the size fixed.
struct SizeHints {
    enum : uint32_t {
        USPosition = 1,
        USSize = 2,
        PPosition = 4,
        PSize = 8,
        PMinSize = 16,
        PMaxSize = 32
    };
    uint32_t flags;
    int32_t x, y, width, height, minWidth, minHeight, maxWidth, maxHeight;
    int32_t unused[9];
};

}  // namespace

XWindow::XWindow(Connection& connection, const Placement& placement, const std::string& title,
                 xcb_window_t owner, const WindowIdentity& identity)
    : connection_(connection), id_(xcb_generate_id(connection.xcb())), placement_(placement) {
    xcb_connection_t* c = connection_.xcb();
    const xcb_screen_t& screen = connection_.screen();
    const std::array<uint32_t, 2> values = {XCB_BACK_PIXMAP_NONE, kEvents};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, screen.root, placement.x, placement.y,
                      placement.width, placement.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen.root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, connection_.wmProtocols, XCB_ATOM_ATOM, 32,
                        1, &connection_.wmDeleteWindow);
    setTitle(title);
    setSizeHints();
    setOwner(owner);
    announce(connection_, id_, identity);
    surface_ =
        cairo_xcb_surface_create(c, id_, connection_.visual(), placement.width, placement.height);
}

XWindow::~XWindow() {
    cairo_surface_destroy(surface_);
    xcb_destroy_window(connection_.xcb(), id_);
}

void XWindow::setSizeHints() {
    SizeHints hints{};
    hints.flags = SizeHints::USPosition | SizeHints::PPosition | SizeHints::USSize |
                  SizeHints::PSize | SizeHints::PMinSize | SizeHints::PMaxSize;
    hints.x = placement_.x;
    hints.y = placement_.y;
    hints.width = hints.minWidth = hints.maxWidth = placement_.width;
    hints.height = hints.minHeight = hints.maxHeight = placement_.height;
    xcb_change_property(connection_.xcb(), XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, sizeof hints / 4, &hints);
}

void XWindow::place(const Placement& placement) {
    if (placement == placement_) return;
    placement_ = placement;
    setSizeHints();
    const std::array<uint32_t, 4> values = {static_cast<uint32_t>(placement.x),
                                            static_cast<uint32_t>(placement.y), placement.width,
                                            placement.height};
    xcb_configure_window(connection_.xcb(), id_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values.data());
    cairo_xcb_surface_set_size(surface_, placement.width, placement.height);
}

void XWindow::setTitle(const std::string& title) {
    title_ = title;
    xcb_connection_t* c = connection_.xcb();
    const std::string latin1 = latin1FromWindows1252(title);
    const std::string utf8 = utf8FromWindows1252(title);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(latin1.size()), latin1.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, connection_.netWmName,
                        connection_.utf8String, 8, static_cast<uint32_t>(utf8.size()), utf8.data());
}

void XWindow::setOwner(xcb_window_t owner) {
    owner_ = owner;
    xcb_connection_t* c = connection_.xcb();
    if (owner == XCB_NONE) {
        xcb_delete_property(c, id_, XCB_ATOM_WM_TRANSIENT_FOR);
    } else {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_TRANSIENT_FOR,
                            XCB_ATOM_WINDOW, 32, 1, &owner);
    }
}

void XWindow::show(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (shown) {
        xcb_map_window(connection_.xcb(), id_);
    } else {
        xcb_unmap_window(connection_.xcb(), id_);
        viewable_ = false;
    }
}

void XWindow::paint(const std::function<void(cairo_t*)>& draw) {
    cairo_t* cr = cairo_create(surface_);
    cairo_push_group(cr);
    draw(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
}

}  // namespace brisk::platform::x11
