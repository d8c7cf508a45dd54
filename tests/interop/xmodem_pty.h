// A program at the far end of a pseudo-terminal, for the XMODEM interop tests and the
// benchmark: socat makes the terminal, linked at a path, and runs the program with its
// standard input and output joined to it through a socket pair.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace brisk::interop {

class PtyPeerProcess {
public:
    // Starts `socat pty,raw,echo=0,link=<link> SYSTEM:<command>` in `folder`, and waits
    // (up to 5 s) until the link exists.
    PtyPeerProcess(const std::string& link, const std::string& command, const std::string& folder)
        : link_(link) {
        const std::string pty = "pty,raw,echo=0,link=" + link;
        const std::string system = "SYSTEM:cd '" + folder + "' && " + command;
        std::vector<std::string> args = {"socat", pty, system};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // socat's and the program's messages go nowhere; the result is the exit status.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "socat", &quiet, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&quiet);
        for (int i = 0; i < 500 && pid_ > 0 && !linked(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~PtyPeerProcess() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PtyPeerProcess(const PtyPeerProcess&) = delete;
    PtyPeerProcess& operator=(const PtyPeerProcess&) = delete;

    bool started() const { return pid_ > 0 && linked(); }
    // The program's success as socat reports it (0 when it exited with 0), waiting up to
    // `ms`; nullopt when it is still running then.
    std::optional<int> finish(int ms) {
        for (int waited = 0; !status_ && waited <= ms; waited += 10) {
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return status_;
    }

private:
    bool linked() const {
        struct stat info {};
        return lstat(link_.c_str(), &info) == 0;
    }
    std::string link_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace brisk::interop
