#include "x11/x_display.h"

#include <cairo/cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace brisk::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = 20ms;

template <typename Reply>
struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
};

}  // namespace

XvfbServer::XvfbServer(int width, int height) {
    ChildOptions options;
    options.stderrFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The server writes the display number it took to standard output once it is ready.
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten",
                                 "tcp", "-noreset"},
        options);
    const auto end = Clock::now() + 10s;
    while (server_->out().find('\n') == std::string::npos && Clock::now() < end) {
        if (!server_->pump(50)) break;
    }
    const std::string& out = server_->out();
    if (out.find('\n') != std::string::npos) display_ = ":" + out.substr(0, out.find('\n'));
}

XvfbServer::~XvfbServer() {
    server_->signal(SIGTERM);
    server_->wait(5s);
}

void Screenshot::save(const std::string& path, const std::vector<XWindowInfo>& titled) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        std::memcpy(data + y * stride, &pixels[static_cast<size_t>(y * width)],
                    static_cast<size_t>(width) * 4);
    }
    cairo_surface_mark_dirty(surface);
    cairo_t* cr = cairo_create(surface);
    constexpr double kTitleHeight = 18;
    for (const XWindowInfo& window : titled) {
        cairo_rectangle(cr, window.x, window.y - kTitleHeight, window.width, kTitleHeight);
        cairo_set_source_rgb(cr, 0, 0, 0.5);
        cairo_fill(cr);
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 12);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, window.x + 6, window.y - 5);
        cairo_show_text(cr, window.title.c_str());
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

int Screenshot::darkPixels(int x, int y, int w, int h) const {
    int count = 0;
    for (int row = y; row < y + h && row < height; ++row) {
        for (int column = x; column < x + w && column < width; ++column) {
            const uint32_t p = at(column, row);
            const int grey = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
            if (grey < 3 * 100) ++count;
        }
    }
    return count;
}

bool Screenshot::sameArea(const Screenshot& other, int x, int y, int w, int h) const {
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            if (at(column, row) != other.at(column, row)) return false;
        }
    }
    return true;
}

XClient::XClient(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    root_ = screen->root;
    width_ = screen->width_in_pixels;
    height_ = screen->height_in_pixels;
}

XClient::~XClient() {
    if (connection_ != nullptr) xcb_disconnect(connection_);
}

std::optional<XWindowInfo> XClient::describe(xcb_window_t id) {
    Freed<xcb_get_property_reply_t> name{xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 1024),
        nullptr)};
    if (name.reply == nullptr || name.reply->type == XCB_NONE) return std::nullopt;
    Freed<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, id), nullptr)};
    Freed<xcb_translate_coordinates_reply_t> place{xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, id, root_, 0, 0), nullptr)};
    if (geometry.reply == nullptr || place.reply == nullptr) return std::nullopt;
    XWindowInfo info;
    info.id = id;
    info.title.assign(static_cast<const char*>(xcb_get_property_value(name.reply)),
                      static_cast<size_t>(xcb_get_property_value_length(name.reply)));
    info.x = place.reply->dst_x;
    info.y = place.reply->dst_y;
    info.width = geometry.reply->width;
    info.height = geometry.reply->height;
    return info;
}

std::vector<XWindowInfo> XClient::windows() {
    std::vector<XWindowInfo> found;
    Freed<xcb_query_tree_reply_t> tree{
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr)};
    if (tree.reply == nullptr) return found;
    const xcb_window_t* children = xcb_query_tree_children(tree.reply);
    for (int i = 0; i < xcb_query_tree_children_length(tree.reply); ++i) {
        const xcb_window_t id = children[i];
        Freed<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, id), nullptr)};
        if (attributes.reply == nullptr || attributes.reply->map_state != XCB_MAP_STATE_VIEWABLE) {
            continue;
        }
        if (std::optional<XWindowInfo> info = describe(id)) {
            found.push_back(*info);
            continue;
        }
        // A window manager's frame: the program's window is one of its children (openbox
        // puts it straight in the frame).
        Freed<xcb_query_tree_reply_t> frame{
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, id), nullptr)};
        if (frame.reply == nullptr) continue;
        const xcb_window_t* inner = xcb_query_tree_children(frame.reply);
        for (int j = 0; j < xcb_query_tree_children_length(frame.reply); ++j) {
            if (std::optional<XWindowInfo> info = describe(inner[j])) {
                found.push_back(*info);
                break;
            }
        }
    }
    return found;
}

std::optional<XWindowInfo> XClient::waitForWindow(const std::string& title,
                                                  std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    do {
        for (const XWindowInfo& window : windows()) {
            if (window.title == title) return window;
        }
        std::this_thread::sleep_for(kPollInterval);
    } while (Clock::now() < end);
    return std::nullopt;
}

bool XClient::waitUntilGone(const std::string& title, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    do {
        bool there = false;
        for (const XWindowInfo& window : windows()) there = there || window.title == title;
        if (!there) return true;
        std::this_thread::sleep_for(kPollInterval);
    } while (Clock::now() < end);
    return false;
}

bool XClient::waitForFocus(xcb_window_t window, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    do {
        Freed<xcb_get_input_focus_reply_t> focus{
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)};
        if (focus.reply != nullptr && focus.reply->focus == window) return true;
        std::this_thread::sleep_for(kPollInterval);
    } while (Clock::now() < end);
    return false;
}

void XClient::fake(uint8_t type, uint8_t detail, int x, int y) {
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
}

void XClient::sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void XClient::click(int x, int y) {
    fake(XCB_MOTION_NOTIFY, 0, x, y);
    fake(XCB_BUTTON_PRESS, 1);
    fake(XCB_BUTTON_RELEASE, 1);
    sync();
}

void XClient::press(int x, int y) {
    fake(XCB_MOTION_NOTIFY, 0, x, y);
    fake(XCB_BUTTON_PRESS, 1);
    sync();
}

void XClient::moveTo(int x, int y) {
    fake(XCB_MOTION_NOTIFY, 0, x, y);
    sync();
}

void XClient::release() {
    fake(XCB_BUTTON_RELEASE, 1);
    sync();
}

void XClient::wheel(int x, int y, bool up) {
    const uint8_t button = up ? 4 : 5;
    fake(XCB_MOTION_NOTIFY, 0, x, y);
    fake(XCB_BUTTON_PRESS, button);
    fake(XCB_BUTTON_RELEASE, button);
    sync();
}

xcb_window_t XClient::activeWindow() {
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
        nullptr)};
    if (reply.reply == nullptr || xcb_get_property_value_length(reply.reply) < 4) return XCB_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.reply));
}

bool XClient::waitForActive(xcb_window_t window, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    do {
        if (activeWindow() == window) return true;
        std::this_thread::sleep_for(kPollInterval);
    } while (Clock::now() < end);
    return false;
}

bool XClient::waitUntilManaged(std::chrono::milliseconds limit) {
    const xcb_window_t probe = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection_, probe);
    sync();
    bool framed = false;
    const auto end = Clock::now() + limit;
    while (!framed && Clock::now() < end) {
        std::this_thread::sleep_for(kPollInterval);
        Freed<xcb_query_tree_reply_t> tree{
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, probe), nullptr)};
        framed = tree.reply != nullptr && tree.reply->parent != root_;
    }
    xcb_destroy_window(connection_, probe);
    sync();
    return framed;
}

WindowManager::WindowManager(const std::string& display, XClient& client) {
    ChildOptions options;
    options.environment = {"DISPLAY=" + display};
    options.discardOutput = true;
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"openbox", "--sm-disable"}, options);
    ready_ = client.waitUntilManaged() && process_->pump(0);
}

WindowManager::~WindowManager() {
    process_->signal(SIGTERM);
    process_->wait(5s);
}

std::string xprop(const std::string& display, xcb_window_t window,
                  const std::vector<std::string>& properties) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%x", window);
    std::vector<std::string> argv{"xprop", "-display", display, "-id", id};
    argv.insert(argv.end(), properties.begin(), properties.end());
    return runChild(argv, {}, 10s).out;
}

uint8_t XClient::keycode(uint32_t keysym) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const uint8_t code = codes != nullptr ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

void XClient::key(uint32_t keysym, bool alt) {
    constexpr uint32_t kAltL = 0xffe9;
    const uint8_t altCode = keycode(kAltL);
    const uint8_t code = keycode(keysym);
    if (alt) fake(XCB_KEY_PRESS, altCode);
    fake(XCB_KEY_PRESS, code);
    fake(XCB_KEY_RELEASE, code);
    if (alt) fake(XCB_KEY_RELEASE, altCode);
    sync();
}

xcb_atom_t XClient::atom(const char* name) {
    Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr)};
    return reply.reply == nullptr ? XCB_NONE : reply.reply->atom;
}

void XClient::requestClose(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    sync();
}

Screenshot XClient::screenshot() {
    Screenshot shot;
    Freed<xcb_get_image_reply_t> image{xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0,
                      static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), ~0u),
        nullptr)};
    if (image.reply == nullptr) return shot;
    shot.width = width_;
    shot.height = height_;
    shot.pixels.resize(static_cast<size_t>(width_ * height_));
    const uint8_t* data = xcb_get_image_data(image.reply);
    // A 24-bit screen keeps its pixels in 32 bits, blue first.
    for (size_t i = 0; i < shot.pixels.size(); ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, data + i * 4, 4);
        shot.pixels[i] = pixel & 0xFFFFFF;
    }
    return shot;
}

void XClient::paintDesktop() {
    constexpr uint32_t kTeal = 0x008080;
    xcb_change_window_attributes(connection_, root_, XCB_CW_BACK_PIXEL, &kTeal);
    xcb_clear_area(connection_, 0, root_, 0, 0, 0, 0);
    sync();
}

std::string screenshotPath(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(BRISK_SCREENSHOT_DIR);
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return (dir / (name + ".png")).string();
}

}  // namespace brisk::test
