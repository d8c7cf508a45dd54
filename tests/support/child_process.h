// A program run from a test: its standard input fed from the test, its output collected,
// its end awaited within a time limit (then it is killed). For tests of built programs and
// of external peers; every wait is bounded.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace brisk::test {

struct ChildOptions {
    std::string workingDirectory;  // empty: the test's own
    // Descriptors to give the program as its standard streams; -1: a pipe to the test.
    int stdinFd = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
    bool discardOutput = false;  // standard output and error without a descriptor go to /dev/null
    bool newSession = false;               // setsid(), and stdinFd becomes its controlling terminal
    std::vector<std::string> environment;  // "NAME=value" set for the program
    // Run as nobody when the test runs as root, so that file permissions apply to it.
    bool unprivileged = false;
};

// The options of a peer that keeps quiet: run in `folder` (empty: the test's own), its
// output discarded.
inline ChildOptions quietIn(const std::string& folder = {}) {
    ChildOptions options;
    options.workingDirectory = folder;
    options.discardOutput = true;
    return options;
}

// The options of a program run as from a shell on a terminal (`terminal` its slave side):
// its controlling terminal and all three standard streams, in a session of its own.
inline ChildOptions onTerminal(int terminal) {
    ChildOptions options;
    options.stdinFd = options.stdoutFd = options.stderrFd = terminal;
    options.newSession = true;
    return options;
}

struct ChildEnd {
    bool exited = false;  // ended by exit(); `status` holds the exit status
    int status = -1;
    int signal = 0;         // ended by this signal
    bool timedOut = false;  // still running at the limit, and killed
};

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv, ChildOptions options = {});
    ~ChildProcess();  // kills a program that is still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    void write(std::string_view bytes);
    void closeInput();
    void signal(int number);

    // Collects output for up to `ms` milliseconds; false once the program has ended.
    bool pump(int ms);
    // Waits for the end, collecting output; kills the program when `limit` passes.
    ChildEnd wait(std::chrono::milliseconds limit);
    // Collects output until `text` appears in standard error or `limit` passes.
    bool waitForError(std::string_view text, std::chrono::milliseconds limit);

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    void reap(bool block);
    void drain(int& fd, std::string& into);

    pid_t pid_ = -1;
    int inFd_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    int endFd_ = -1;  // a pidfd: readable once the program has ended
    std::string out_;
    std::string err_;
    bool ended_ = false;
    ChildEnd end_;
};

// Runs a program to its end with `input` on its standard input.
struct ChildRun {
    ChildEnd end;
    std::string out;
    std::string err;
};
ChildRun runChild(const std::vector<std::string>& argv, std::string_view input = {},
                  std::chrono::milliseconds limit = std::chrono::seconds(60),
                  ChildOptions options = {});

}  // namespace brisk::test
