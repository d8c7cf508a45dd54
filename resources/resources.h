// The library's resources (dialog templates, the icon). Each resource file adds its
// registration to a list when the library is mapped; the load entry registers them all
// with the platform under the library's instance.
#pragma once

#include <brisklane/platform.h>

namespace brisk::resources {

using RegisterFn = void (*)(HINSTANCE instance);

// Keeps `fn` for registerAll; used as `static const ResourceEntry entry{&fn};` in a file.
struct ResourceEntry {
    explicit ResourceEntry(RegisterFn fn);
};

// Registers every resource of the library with the platform.
void registerAll(HINSTANCE instance);

}  // namespace brisk::resources
