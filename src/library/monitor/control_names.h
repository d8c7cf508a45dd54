// The names written in a monitor line in place of some control bytes.
#pragma once

#include <cstdint>

namespace brisk {

// "<cr>" for 13 and the like; nullptr for a byte that is written as itself.
const char* controlName(uint8_t byte);

}  // namespace brisk
