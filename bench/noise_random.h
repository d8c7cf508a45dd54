// The random numbers of the noise campaigns: splitmix64, small and the same everywhere for
// a seed, so that a run can be repeated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brisk::bench {

inline uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A file of 1 to `maxSize` random bytes for a seed.
inline std::vector<uint8_t> randomFile(uint64_t seed, size_t maxSize) {
    uint64_t state = mix(seed);
    std::vector<uint8_t> data(1 + state % maxSize);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>((state = mix(state)) >> 56);
    return data;
}

}  // namespace brisk::bench
