// Names as the window manager compares them: class and resource names without regard to
// case, and names given as small integers (MAKEINTRESOURCE, class atoms).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/module_api.h"

namespace brisk::platform::windowing {

// True when `name` is a small integer in pointer's clothing rather than a text.
inline bool isIntegerName(const char* name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }
inline uint16_t integerName(const char* name) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
}

BRISK_MODULE_API bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// A resource name as text: the text itself, or "#<number>" for an integer name.
std::string resourceName(const char* name);

}  // namespace brisk::platform::windowing
