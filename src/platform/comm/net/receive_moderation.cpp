#include "platform/comm/net/receive_moderation.h"

namespace brisk::platform::net {

// A wake for nothing (a hang-up, a queue without room) says nothing of the segments.
void ReceiveModeration::woke(uint64_t at, size_t bytes, uint64_t done) {
    if (bytes == 0) return;
    if (bytes < kWorthAWake && lastRead_ && at - *lastRead_ < kQueuedMicros) {
        pauseEnd_ = done + kPauseMicros;
    }
    lastRead_ = done;
}

void ReceiveModeration::pauseEnded(size_t bytes, uint64_t done) {
    if (bytes >= kWorthAWake) {
        pauseEnd_ = done + kPauseMicros;
    } else {
        pauseEnd_.reset();
    }
    if (bytes > 0) lastRead_ = done;
}

}  // namespace brisk::platform::net
