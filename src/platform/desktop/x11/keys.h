// X key symbols as the platform's virtual keys.
#pragma once

#include <brisklane/platform.h>
#include <xcb/xcb.h>

#include <optional>

namespace brisk::platform::x11 {

// The virtual key of an (unshifted) key symbol; nullopt for a key the system has none for.
std::optional<WPARAM> virtualKeyOf(xcb_keysym_t keysym);

}  // namespace brisk::platform::x11
