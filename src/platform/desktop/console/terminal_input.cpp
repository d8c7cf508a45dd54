#include "platform/desktop/console/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace brisk::console {

// poll() with no wait, then one read(): the descriptor's own flags are left alone, because
// the terminal is shared with the shell that started the program.
std::string TerminalInput::take() {
    if (fd_ < 0 || ended_) return {};
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return {};
    if ((p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return {};
    char buffer[256];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return {};
    if (n <= 0) {
        ended_ = true;
        return {};
    }
    return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace brisk::console
