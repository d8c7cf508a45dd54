// Waiting on a socket inside a driver call (a connect, the answers to a setting) without
// holding up the rest of the system: the wait is the system's idle wait, which watches the
// socket, so timers and other devices go on being served. Deadlines are real time, under
// either clock, because the far end runs in real time.
#pragma once

#include <chrono>
#include <functional>

namespace brisk::platform::net {

using Deadline = std::chrono::steady_clock::time_point;

// Waits until `done` holds (true) or `deadline` passes (false); `done` is asked first and
// again after each wait, which ends at the latest when the socket `fd` is ready for
// `events` (poll events).
bool waitOnSocket(int fd, short events, Deadline deadline, const std::function<bool()>& done);

}  // namespace brisk::platform::net
