#include "platform/desktop/console/key_mode.h"

#include <unistd.h>

namespace brisk::console {

KeyMode::KeyMode(int fd) : fd_(fd) {
    termios current{};
    if (fd < 0 || isatty(fd) != 1 || tcgetattr(fd, &current) != 0) return;
    termios keys = current;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &keys) == 0) saved_ = current;
}

KeyMode::~KeyMode() {
    if (!saved_) return;
    tcflush(fd_, TCIFLUSH);
    tcsetattr(fd_, TCSANOW, &*saved_);
}

}  // namespace brisk::console
