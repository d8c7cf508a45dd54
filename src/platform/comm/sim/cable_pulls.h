// The cables that a test has set to come out at a later time: a wake source, so that the
// clock stops at each pull and the pull happens exactly then.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/clock/scheduler.h"

namespace brisk::sim {

class CablePulls final : public platform::WakeSource {
public:
    // `pull` takes the cable out at a port; it runs when a pull falls due.
    explicit CablePulls(std::function<void(int port)> pull) : pull_(std::move(pull)) {}
    ~CablePulls() override;
    CablePulls(const CablePulls&) = delete;
    CablePulls& operator=(const CablePulls&) = delete;

    void add(int port, uint64_t atMicros);
    void clear();

    std::optional<uint64_t> nextDue() const override;
    void runDue(uint64_t now) override;

private:
    struct Pull {
        uint64_t micros;
        int port;
    };
    std::function<void(int port)> pull_;
    std::vector<Pull> pending_;
};

}  // namespace brisk::sim
