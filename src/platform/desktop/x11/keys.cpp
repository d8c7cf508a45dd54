#include "platform/desktop/x11/keys.h"

namespace brisk::platform::x11 {
namespace {

struct KeyPair {
    xcb_keysym_t keysym;
    WPARAM virtualKey;
};

// Virtual keys the platform has no name for.
constexpr WPARAM kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkInsert = 0x2D,
                 kVkDelete = 0x2E;

// Key symbols (X11 keysymdef values) and the virtual keys of the same keys.
// clang-format off
constexpr KeyPair kKeys[] = {
    {0xff08, VK_BACK},      {0xff09, VK_TAB},     {0xfe20, VK_TAB},  // Shift+Tab
    {0xff0d, VK_RETURN},    {0xff8d, VK_RETURN},  // keypad Enter
    {0xff1b, VK_ESCAPE},    {0x0020, VK_SPACE},
    {0xff50, VK_HOME},      {0xff57, VK_END},     {0xff52, VK_UP},   {0xff54, VK_DOWN},
    {0xff51, VK_LEFT},      {0xff53, VK_RIGHT},   {0xff55, VK_PRIOR}, {0xff56, VK_NEXT},
    {0xff63, kVkInsert},    {0xffff, kVkDelete},
    {0xffe1, kVkShift},     {0xffe2, kVkShift},   {0xffe3, kVkControl}, {0xffe4, kVkControl},
    {0xffe9, kVkMenu},      {0xffea, kVkMenu},    // Alt
};
// clang-format on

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
