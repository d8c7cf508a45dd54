// Interrupt moderation for a socket that a server feeds in small segments back to back
// (ser2net, by default, sends a device's bytes 64 at a time): instead of one wake and one
// read per segment, the idle wait leaves the socket out for a short pause once segments
// are seen to queue up, and the pause's end reads what gathered meanwhile in one go. While
// each pause's end finds a good deal the next pause follows; one that finds little watches
// the socket again. The first arrival after a quiet spell, and a far end that answers the
// client's bytes, is taken at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace brisk::platform::net {

class ReceiveModeration {
public:
    // How long the socket stays out of the wait: half a tick. A tick that falls within a
    // pause still sees what the socket holds (every driver call reads it then).
    static constexpr uint64_t kPauseMicros = 500;
    static_assert(kPauseMicros < 1000, "a pause is shorter than a tick");
    // Segments queue up when the socket is readable again this soon after a read emptied
    // it: the server sent more while the client worked. A far end that answers what the
    // client sent, or types, comes a round trip later at the least (over loopback through
    // ser2net, 60 µs and more).
    static constexpr uint64_t kQueuedMicros = 20;
    // A read that took this many bytes or more paid for its wake: a wake that took as much
    // starts no pause, and a pause's end that took less starts no further one.
    static constexpr size_t kWorthAWake = 1024;

    // The wait found the socket readable at `at` (system microseconds); reading it took
    // `bytes` and ended at `done`.
    void woke(uint64_t at, size_t bytes, uint64_t done);
    // The pause ended; reading the socket then took `bytes` and ended at `done`.
    void pauseEnded(size_t bytes, uint64_t done);
    // When the pause in progress ends; nullopt while the socket is watched.
    std::optional<uint64_t> pauseEnd() const { return pauseEnd_; }

private:
    std::optional<uint64_t> pauseEnd_;
    std::optional<uint64_t> lastRead_;  // when the last read that took bytes ended
};

}  // namespace brisk::platform::net
