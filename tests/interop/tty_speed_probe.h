// The output rate a tty device runs at, read with the kernel's termios2 call (which the C
// library's termios cannot show for a rate without a B constant).
#pragma once

#include <cstdint>

namespace brisk::test {

uint32_t ttyOutputSpeed(int fd);

}  // namespace brisk::test
