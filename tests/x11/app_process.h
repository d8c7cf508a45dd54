// The program under test run in a process of its own, as a windowed program runs beside the
// X client that plays its user: a function of the test, run in a child after fork, whose
// return value is the child's exit status. The child is killed when it is still running at
// the end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>

namespace brisk::test {

class AppProcess {
public:
    explicit AppProcess(const std::function<int()>& body);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    bool running();
    // The exit status once the child has ended within `limit`; nullopt when it has not (it is
    // left running) or it ended by a signal.
    std::optional<int> wait(std::chrono::milliseconds limit);

private:
    pid_t pid_;
    bool ended_ = false;
    int status_ = 0;
};

}  // namespace brisk::test
