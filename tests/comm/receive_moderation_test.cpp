// When a network link leaves its socket out of the wait: only while small segments come back
// to back, never for the first arrival after a quiet spell, never past the pause's length,
// and no longer than a pause's end still finds bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/comm/net/receive_moderation.h"

namespace brisk::platform::net {
namespace {

constexpr uint64_t kPause = ReceiveModeration::kPauseMicros;
constexpr uint64_t kGap = ReceiveModeration::kStreamGapMicros;
constexpr size_t kSmall = ReceiveModeration::kSmallWake;

// One step: a wake of the wait, or the end of the pause, at `at` µs, that took `bytes`.
struct Step {
    bool pauseEnd;
    uint64_t at;
    size_t bytes;
};
Step wake(uint64_t at, size_t bytes) { return {false, at, bytes}; }
Step end(uint64_t at, size_t bytes) { return {true, at, bytes}; }

struct Case {
    const char* name;
    std::vector<Step> steps;
    // The pause's end after each step, as offsets from the step's time; nullopt: watched.
    std::vector<std::optional<uint64_t>> pauses;
};

TEST(ReceiveModeration, PausesOnlyAStreamOfSmallWakes) {
    const std::vector<Case> cases = {
        {"a first arrival is taken and the socket stays watched", {wake(1000, 64)}, {std::nullopt}},
        {"two segments back to back start a pause",
         {wake(1000, 64), wake(1010, 64)},
         {std::nullopt, kPause}},
        {"arrivals farther apart than a stream's are each taken at once",
         {wake(1000, 64), wake(1000 + kGap, 64), wake(1000 + 3 * kGap, 1)},
         {std::nullopt, std::nullopt, std::nullopt}},
        {"a wake just within the stream's gap pauses",
         {wake(1000, 64), wake(1000 + kGap - 1, 64)},
         {std::nullopt, kPause}},
        {"a wake that took much pays for itself",
         {wake(1000, 64), wake(1010, kSmall), wake(1020, kSmall - 1)},
         {std::nullopt, std::nullopt, kPause}},
        {"a wake that took nothing says nothing of the stream",
         {wake(1000, 64), wake(1010, 0), wake(1020, 64)},
         {std::nullopt, std::nullopt, kPause}},
        {"a pause's end that found bytes pauses again, whatever it took",
         {wake(1000, 64), wake(1010, 64), end(1010 + kPause, 16384), end(1010 + 2 * kPause, 1)},
         {std::nullopt, kPause, kPause, kPause}},
        {"a pause's end that found nothing watches the socket again",
         {wake(1000, 64), wake(1010, 64), end(1010 + kPause, 0)},
         {std::nullopt, kPause, std::nullopt}},
        {"after a stream ends the next arrival is taken at once, and a stream pauses again",
         {wake(1000, 64), wake(1010, 64), end(1010 + kPause, 0), wake(1020 + kPause, 64),
          wake(1030 + kPause, 64)},
         {std::nullopt, kPause, std::nullopt, std::nullopt, kPause}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiveModeration moderation;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.pauseEnd) {
                moderation.pauseEnded(s.at, s.bytes);
            } else {
                moderation.woke(s.at, s.bytes);
            }
            const std::optional<uint64_t> expected =
                c.pauses[i] ? std::optional<uint64_t>(s.at + *c.pauses[i]) : std::nullopt;
            EXPECT_EQ(moderation.pauseEnd(), expected) << "after step " << i;
        }
    }
}

}  // namespace
}  // namespace brisk::platform::net
