#include "platform/desktop/console/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace brisk::console {

TerminalInput::~TerminalInput() { watch(false); }

void TerminalInput::watch(bool on) {
    if (on == watching_) return;
    watching_ = on;
    if (on) {
        platform::addReadySource(this);
    } else {
        platform::removeReadySource(this);
    }
}

pollfd TerminalInput::watched() const {
    // Bytes read and not yet handed on come first: the wait need not look again.
    const bool look = fd_ >= 0 && !ended_ && taken_.empty();
    return pollfd{fd_, static_cast<short>(look ? POLLIN : 0), 0};
}

void TerminalInput::ready(short) { readOnce(); }

// One read() of what is there; the descriptor's own flags are left alone, because the
// terminal is shared with the shell that started the program.
void TerminalInput::readOnce() {
    char buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        ended_ = true;
        return;
    }
    taken_.append(buffer, static_cast<size_t>(n));
}

std::string TerminalInput::take() {
    if (fd_ < 0) return {};
    if (taken_.empty() && !ended_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            readOnce();
        }
    }
    std::string out;
    out.swap(taken_);
    return out;
}

}  // namespace brisk::console
