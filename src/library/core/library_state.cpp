#include "library/core/library_state.h"

#include <cstring>

namespace brisk {

LibraryState& state() {
    static LibraryState theState;
    return theState;
}

void copyToField(char* field, int size, const char* text) {
    if (text == nullptr) text = "";
    const size_t length = strnlen(text, static_cast<size_t>(size - 1));
    std::memcpy(field, text, length);
    std::memset(field + length, 0, static_cast<size_t>(size) - length);
}

}  // namespace brisk
