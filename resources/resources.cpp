#include "resources/resources.h"

#include <vector>

namespace brisk::resources {

namespace {
std::vector<RegisterFn>& entries() {
    static std::vector<RegisterFn> list;
    return list;
}
}  // namespace

ResourceEntry::ResourceEntry(RegisterFn fn) { entries().push_back(fn); }

void registerAll(HINSTANCE instance) {
    for (RegisterFn fn : entries()) fn(instance);
}

}  // namespace brisk::resources
