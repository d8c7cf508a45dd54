// Interrupt moderation for a socket that a server feeds in small segments back to back
// (ser2net, by default, sends a device's bytes 64 at a time): instead of one wake and one
// read per segment, the idle wait leaves the socket out for a short pause after a wake that
// took little and came right after another, and the pause's end reads what gathered
// meanwhile in one go. While the segments keep coming each pause's end starts the next
// pause; a pause's end that finds nothing watches the socket again. The first arrival after
// a quiet spell, and any that does not follow another closely, is taken at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace brisk::platform::net {

class ReceiveModeration {
public:
    // How long the socket stays out of the wait: well below a tick, so that an arrival is
    // still noticed at the first tick after it.
    static constexpr uint64_t kPauseMicros = 250;
    static_assert(kPauseMicros < 1000, "a pause is shorter than a tick");
    // A small wake this soon after the last one that took bytes shows a stream: segments
    // queued back to back are taken tens of microseconds apart (a wake and a read each),
    // while a far end that answers the client's bytes or types them one by one comes a few
    // hundred microseconds apart at the least, and is taken at once each time.
    static constexpr uint64_t kStreamGapMicros = 100;
    // A wake that took this many bytes or more pays for itself and starts no pause.
    static constexpr size_t kSmallWake = 1024;

    // The wait found the socket readable at `now` (system microseconds), and reading it
    // took `bytes`.
    void woke(uint64_t now, size_t bytes);
    // The pause ended at `now`, and reading the socket then took `bytes`.
    void pauseEnded(uint64_t now, size_t bytes);
    // When the pause in progress ends; nullopt while the socket is watched.
    std::optional<uint64_t> pauseEnd() const { return pauseEnd_; }

private:
    std::optional<uint64_t> pauseEnd_;
    std::optional<uint64_t> lastData_;  // when a wake or a pause's end last took bytes
};

}  // namespace brisk::platform::net
