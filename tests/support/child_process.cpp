/*
 * Starts a program with its standard streams on pipes and collects what it writes until it ends or
 * a time limit passes. The constructor forks and keeps the test's pipe ends; pump polls them,
 * appends the output to out_ and err_, and reaps the child. write, wait and waitForError call pump
 * while they are held up, so the child does not stall on a full output pipe meanwhile. runChild
 * joins the steps for the simple case: write the input, close it, wait, copy the results.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace brisk::test {

namespace {

using Clock = std::chrono::steady_clock;

// The -1 left behind marks a closed stream: a second close does nothing, and poll skips negative
// descriptors.
void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// The child's end of a standard stream: the given descriptor, /dev/null for output nobody
// reads, or a new pipe whose other end the test keeps in `ours`.
int streamFor(int given, bool childReads, bool discard, int& ours) {
    if (given >= 0) return given;
    if (discard) return open("/dev/null", O_WRONLY | O_CLOEXEC);
    int ends[2];
    // Close-on-exec keeps the child from holding the test's ends after exec; with its own copy of
    // the input's write end it would never see end of input. The copies dup2 makes do not carry
    // the flag, so the standard streams survive.
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    ours = childReads ? ends[1] : ends[0];
    return childReads ? ends[0] : ends[1];
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, ChildOptions options) {
    const int in = streamFor(options.stdinFd, true, false, inFd_);
    const int out = streamFor(options.stdoutFd, false, options.discardOutput, outFd_);
    const int err = streamFor(options.stderrFd, false, options.discardOutput, errFd_);
    pid_ = fork();
    if (pid_ == 0) {
        if (options.newSession) {
            // Must come before the ioctl, since only a session leader without a terminal can take
            // one as its controlling terminal.
            setsid();
            ioctl(in, TIOCSCTTY, 0);
        }
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // putenv keeps the pointer instead of copying; the strings belong to this process's copy
        // of options, which lasts until exec.
        for (std::string& setting : options.environment) putenv(setting.data());
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
            _exit(126);
        }
        // Groups go first and the user last, because once the user id is given up the process may
        // no longer change its groups.
        if (options.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(126);
        }
        ::signal(SIGPIPE, SIG_DFL);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers and buffered output
        // inherited from the test process.
        _exit(127);
    }
    // The child's ends are its own now.
    if (options.stdinFd < 0) close(in);
    // A write end left open here would keep the pipe from ever reporting end of output, and pump
    // would never see the stream close.
    if (options.stdoutFd < 0) close(out);
    if (options.stderrFd < 0) close(err);
    // A blocking write could deadlock: the test stuck on full input while the child is stuck on
    // full output.
    if (inFd_ >= 0) fcntl(inFd_, F_SETFL, O_NONBLOCK);
    if (pid_ < 0) {
        // With no child, ended_ keeps signal and the destructor from calling kill with pid -1,
        // which addresses every process the user may signal.
        ended_ = true;
    } else {
        endFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    }
}

ChildProcess::~ChildProcess() {
    if (!ended_) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    closeFd(inFd_);
    closeFd(outFd_);
    closeFd(errFd_);
    closeFd(endFd_);
}

void ChildProcess::write(std::string_view bytes) {
    while (!bytes.empty() && inFd_ >= 0) {
        const ssize_t n = ::write(inFd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            pump(10);  // let the program read on while its output is collected
        } else {
            return;
        }
    }
}

void ChildProcess::closeInput() { closeFd(inFd_); }

void ChildProcess::signal(int number) {
    // Once reaped, the pid may be reused for another process.
    if (!ended_) kill(pid_, number);
}

void ChildProcess::drain(int& fd, std::string& into) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
        // End of output or a real error closes the stream, which pump needs to finish; an
        // interrupted read is simply tried again at the next poll.
        closeFd(fd);
    }
}

void ChildProcess::reap(bool block) {
    int status = 0;
    // Without blocking, waitpid returns 0 while the child runs, and nothing changes.
    if (waitpid(pid_, &status, block ? 0 : WNOHANG) != pid_) return;
    ended_ = true;
    end_.exited = WIFEXITED(status);
    // A child ended by SIGKILL gives exited false, status -1 and signal 9.
    end_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

bool ChildProcess::pump(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    // The body runs at least once, so pump(0) still collects what is ready. The pidfd is left out
    // after the end, because it stays readable and would wake each poll at once.
    do {
        pollfd fds[3] = {
            {outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}, {ended_ ? -1 : endFd_, POLLIN, 0}};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        // The program's end wakes the poll through its pidfd; without one (a kernel older
        // than 5.3) the poll goes in short steps, since an end shows only in waitpid.
        const long long step = endFd_ >= 0 ? left : std::min<long long>(left, 10);
        // A negative timeout would make poll wait forever, so time already past counts as 0.
        if (poll(fds, 3, static_cast<int>(std::max<long long>(step, 0))) > 0) {
            if (fds[0].revents != 0) drain(outFd_, out_);
            if (fds[1].revents != 0) drain(errFd_, err_);
        }
        if (!ended_) reap(false);
        // False means that nothing more can come: the child is reaped and both outputs are closed.
        if (ended_ && outFd_ < 0 && errFd_ < 0) return false;
    } while (Clock::now() < until);
    return !ended_ || outFd_ >= 0 || errFd_ >= 0;
}

ChildEnd ChildProcess::wait(std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        if (!pump(50)) return end_;
        // Ended, while something it started still holds its output pipes.
        if (ended_) {
            // One last round takes output already in the pipes, without waiting for whoever still
            // holds them.
            pump(0);
            return end_;
        }
    }
    kill(pid_, SIGKILL);
    reap(true);
    end_.timedOut = true;
    return end_;
}

bool ChildProcess::waitForError(std::string_view text, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (err_.find(text) == std::string::npos) {
        // The text is looked for once more, since the last pump may have brought it. The search
        // covers all of err_, so text split over two reads is found.
        if (Clock::now() >= until || !pump(20)) return err_.find(text) != std::string::npos;
    }
    return true;
}

ChildRun runChild(const std::vector<std::string>& argv, std::string_view input,
                  std::chrono::milliseconds limit, ChildOptions options) {
    ChildProcess child(argv, options);
    child.write(input);
    // A program that reads to the end of its input would otherwise run into the limit, which
    // counts only from wait.
    child.closeInput();
    ChildRun run;
    run.end = child.wait(limit);
    run.out = child.out();
    run.err = child.err();
    return run;
}

}  // namespace brisk::test
