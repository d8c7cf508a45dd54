#include "platform/x11/keys.h"

namespace brisk::platform::x11 {
namespace {

struct KeyPair {
    xcb_keysym_t keysym;
    WPARAM virtualKey;
};

// Key symbols (X11 keysymdef values) and the virtual keys of the same keys.
constexpr KeyPair kKeys[] = {
    {0xff08, VK_BACK},   {0xff09, VK_TAB},    {0xfe20, VK_TAB},    {0xff0d, VK_RETURN},
    {0xff8d, VK_RETURN}, {0xff1b, VK_ESCAPE}, {0x0020, VK_SPACE},  {0xff50, VK_HOME},
    {0xff57, VK_END},    {0xff52, VK_UP},     {0xff54, VK_DOWN},   {0xff51, 0x25},  // left
    {0xff53, 0x27},      {0xff55, 0x21},      {0xff56, 0x22},      // right, page up, down
    {0xff63, 0x2D},      {0xffff, 0x2E},                           // insert, delete
    {0xffe1, 0x10},      {0xffe2, 0x10},                           // shift
    {0xffe3, 0x11},      {0xffe4, 0x11},                           // control
    {0xffe9, 0x12},      {0xffea, 0x12},                           // alt (VK_MENU)
};

constexpr xcb_keysym_t kF1 = 0xffbe;
constexpr xcb_keysym_t kF24 = 0xffd5;

}  // namespace

std::optional<WPARAM> virtualKeyOf(xcb_keysym_t keysym) {
    if (keysym >= kF1 && keysym <= kF24) return VK_F1 + (keysym - kF1);
    if (keysym >= 'a' && keysym <= 'z') return static_cast<WPARAM>(keysym - 'a' + 'A');
    if (keysym >= 'A' && keysym <= 'Z') return static_cast<WPARAM>(keysym);
    if (keysym >= '0' && keysym <= '9') return static_cast<WPARAM>(keysym);
    for (const KeyPair& pair : kKeys) {
        if (pair.keysym == keysym) return pair.virtualKey;
    }
    return std::nullopt;
}

}  // namespace brisk::platform::x11
