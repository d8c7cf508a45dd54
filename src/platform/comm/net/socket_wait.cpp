#include "platform/comm/net/socket_wait.h"

#include <poll.h>

#include "platform/scheduler.h"

namespace brisk::platform::net {
namespace {

// Puts the socket into the idle wait's descriptor set for the wait's length.
class WatchedSocket final : public WakeSource {
public:
    WatchedSocket(int fd, short events) : fd_(fd), events_(events) { addWakeSource(this); }
    ~WatchedSocket() override { removeWakeSource(this); }
    WatchedSocket(const WatchedSocket&) = delete;
    WatchedSocket& operator=(const WatchedSocket&) = delete;

    std::optional<uint64_t> nextDue() const override { return std::nullopt; }
    void runDue(uint64_t /*now*/) override {}
    void pollFds(std::vector<pollfd>& fds) const override { fds.push_back({fd_, events_, 0}); }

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
            // The virtual clock's idle never sleeps; the socket is waited for directly.
            pollfd p{fd, events, 0};
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            ::poll(&p, 1, static_cast<int>(ms));
        } else {
            idleStep();
        }
    }
    return true;
}

}  // namespace brisk::platform::net
