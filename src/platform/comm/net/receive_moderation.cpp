#include "platform/comm/net/receive_moderation.h"

namespace brisk::platform::net {

// A wake for nothing (a hang-up, a queue without room) says nothing of the stream.
void ReceiveModeration::woke(uint64_t now, size_t bytes) {
    if (bytes == 0) return;
    if (bytes < kSmallWake && lastData_ && now - *lastData_ < kStreamGapMicros) {
        pauseEnd_ = now + kPauseMicros;
    }
    lastData_ = now;
}

void ReceiveModeration::pauseEnded(uint64_t now, size_t bytes) {
    if (bytes == 0) {
        pauseEnd_.reset();
        return;
    }
    pauseEnd_ = now + kPauseMicros;
    lastData_ = now;
}

}  // namespace brisk::platform::net
