// When a network link leaves its socket out of the wait: only once segments queue up while
// the client works, never for the first arrival after a quiet spell or for a far end that
// answers a round trip later, and no longer than each pause's end finds a good deal.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/comm/net/receive_moderation.h"

namespace brisk::platform::net {
namespace {

constexpr uint64_t kPause = ReceiveModeration::kPauseMicros;
constexpr uint64_t kQueued = ReceiveModeration::kQueuedMicros;
constexpr size_t kWorth = ReceiveModeration::kWorthAWake;

// One step: a wake of the wait at `at` µs, or the end of the pause, whose read took `bytes`
// and ended at `done` µs.
struct Step {
    bool pauseEnd;
    uint64_t at;
    size_t bytes;
    uint64_t done;
};
Step wake(uint64_t at, size_t bytes, uint64_t done) { return {false, at, bytes, done}; }
Step end(size_t bytes, uint64_t done) { return {true, done, bytes, done}; }

constexpr bool kPaused = true;
constexpr bool kWatched = false;

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<bool> paused;  // after each step: a pause that ends kPause after its read
};

TEST(ReceiveModeration, PausesOnlyWhileSegmentsQueueUp) {
    const std::vector<Case> cases = {
        {"a first arrival is taken and the socket stays watched", {wake(1000, 64, 1005)}, {kWatched}},
        {"readable again at once after a read: a pause",
         {wake(1000, 64, 1005), wake(1006, 64, 1010)},
         {kWatched, kPaused}},
        {"readable again just within the queueing time: a pause",
         {wake(1000, 64, 1005), wake(1005 + kQueued - 1, 64, 1030)},
         {kWatched, kPaused}},
        {"a far end answering a round trip later is taken at once each time",
         {wake(1000, 1, 1002), wake(1002 + kQueued, 1, 1030), wake(1030 + 3 * kQueued, 20, 1100)},
         {kWatched, kWatched, kWatched}},
        {"a wake that took much paid for itself",
         {wake(1000, 64, 1005), wake(1006, kWorth, 1020), wake(1021, kWorth - 1, 1030)},
         {kWatched, kWatched, kPaused}},
        {"a wake that took nothing says nothing of the segments",
         {wake(1000, 64, 1005), wake(1006, 0, 1007), wake(1010, 64, 1012)},
         {kWatched, kWatched, kPaused}},
        {"each pause's end that took a good deal pauses again",
         {wake(1000, 64, 1005), wake(1006, 64, 1010), end(16384, 1270), end(kWorth, 1530)},
         {kWatched, kPaused, kPaused, kPaused}},
        {"a pause's end that took little or nothing watches the socket again",
         {wake(1000, 64, 1005), wake(1006, 64, 1010), end(kWorth - 1, 1270), wake(1300, 64, 1305),
          wake(1306, 64, 1310), end(0, 1570)},
         {kWatched, kPaused, kWatched, kWatched, kPaused, kWatched}},
        {"segments still queueing right after it pause again at once",
         {wake(1000, 64, 1005), wake(1006, 64, 1010), end(200, 1270), wake(1275, 64, 1280)},
         {kWatched, kPaused, kWatched, kPaused}},
        {"an arrival after a quiet spell is taken at once",
         {wake(1000, 64, 1005), wake(1006, 64, 1010), end(0, 1270), wake(90'000, 64, 90'005)},
         {kWatched, kPaused, kWatched, kWatched}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiveModeration moderation;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.pauseEnd) {
                moderation.pauseEnded(s.bytes, s.done);
            } else {
                moderation.woke(s.at, s.bytes, s.done);
            }
            const std::optional<uint64_t> expected =
                c.paused[i] ? std::optional<uint64_t>(s.done + kPause) : std::nullopt;
            EXPECT_EQ(moderation.pauseEnd(), expected) << "after step " << i;
        }
    }
}

}  // namespace
}  // namespace brisk::platform::net
