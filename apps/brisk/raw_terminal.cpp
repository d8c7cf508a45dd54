#include "raw_terminal.h"

#include <unistd.h>

namespace brisk::app {

RawTerminal::RawTerminal(int fd) : fd_(fd) {
    termios current{};
    if (isatty(fd) != 1 || tcgetattr(fd, &current) != 0) return;
    saved_ = current;
    termios raw = current;
    cfmakeraw(&raw);  // output too: the line's bytes reach the screen as they came
    if (tcsetattr(fd, TCSANOW, &raw) != 0) saved_.reset();
}

RawTerminal::~RawTerminal() { restore(); }

void RawTerminal::restore() {
    if (saved_) tcsetattr(fd_, TCSANOW, &*saved_);
    saved_.reset();
}

void RawTerminal::translateOutput(bool on) {
    termios current{};
    if (!saved_ || tcgetattr(fd_, &current) != 0) return;
    current.c_oflag = on ? saved_->c_oflag : current.c_oflag & ~static_cast<tcflag_t>(OPOST);
    tcsetattr(fd_, TCSANOW, &current);
}

}  // namespace brisk::app
