#include "support/pseudo_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace brisk::test {

PseudoTerminal::PseudoTerminal() {
    char name[128] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return;
    }
    path_ = name;
    // A program the test starts must not hold the test's ends open: closing them is how a
    // test hangs the line up under it.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

void PseudoTerminal::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n <= 0) {
            ADD_FAILURE() << "cannot write to the pseudo-terminal";
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

std::string PseudoTerminal::read(std::chrono::milliseconds limit, std::string_view until) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + limit;
    std::string got;
    while (until.empty() || got.find(until) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<size_t>(n));
    }
    heard_ += got;
    return got;
}

}  // namespace brisk::test
