#include "platform/comm/net/socket_wait.h"

#include <poll.h>

#include "platform/clock/scheduler.h"

namespace brisk::platform::net {
namespace {

// Puts the socket into the idle wait's descriptor set for the wait's length. What made it
// ready is for `done` to take.
class WatchedSocket final : public ReadySource {
public:
    WatchedSocket(int fd, short events) : fd_(fd), events_(events) { addReadySource(this); }
    ~WatchedSocket() override { removeReadySource(this); }
    WatchedSocket(const WatchedSocket&) = delete;
    WatchedSocket& operator=(const WatchedSocket&) = delete;

    pollfd watched() const override { return {fd_, events_, 0}; }
    void ready(short /*revents*/) override {}

private:
    int fd_;
    short events_;
};

}  // namespace

bool waitOnSocket(int fd, short events, Deadline deadline, const std::function<bool()>& done) {
    const WatchedSocket watched(fd, events);
    while (!done()) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return false;
        if (virtualClock()) {
            // The virtual clock's waits never sleep; the socket is waited for directly.
            pollfd p{fd, events, 0};
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            ::poll(&p, 1, static_cast<int>(ms));
        } else {
            const auto micros = std::chrono::ceil<std::chrono::microseconds>(left).count();
            waitUntil(nowMicros() + static_cast<uint64_t>(micros));
        }
    }
    return true;
}

}  // namespace brisk::platform::net
