#include "tty_speed_probe.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace brisk::test {

uint32_t ttyOutputSpeed(int fd) {
    termios2 t{};
    return ioctl(fd, TCGETS2, &t) == 0 ? t.c_ospeed : 0;
}

}  // namespace brisk::test
