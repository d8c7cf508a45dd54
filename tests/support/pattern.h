// The contents of the files the end-to-end tests move: every byte value, in an order that
// repeats only after 251 * 256 bytes, so that a lost, doubled or shifted block shows.
#pragma once

#include <cstddef>
#include <string>

namespace brisk::test {

// `size` bytes, each raised by `offset` (files of one batch take different offsets).
inline std::string pattern(size_t size, unsigned offset = 0) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + i / 251 + offset) & 0xFF);
    return data;
}

}  // namespace brisk::test
