#include "platform/windowing/names.h"

#include <cctype>

namespace brisk::platform::windowing {

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string resourceName(const char* name) {
    if (isIntegerName(name)) return "#" + std::to_string(integerName(name));
    return name;
}

}  // namespace brisk::platform::windowing
