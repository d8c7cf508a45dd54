// brisk term next to picocom and tio, in one run: each receives a flood from the far end of
// a pseudo-terminal into a file (its standard output), its keys on a pseudo-terminal of
// their own as a user's; and brisk term the same flood from a tcp:// route (socat serving
// it). For each: bytes per second until the whole flood is in the file, processor time per
// MB, whether every byte arrived as it was sent, and how long the quit keys take to end the
// program while the flood goes on.
//
//   bench_term_flood [MEGABYTES]      (default 8; the acceptance figure is 50)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace {

using namespace std::chrono_literals;
using brisk::test::ChildOptions;
using brisk::test::ChildProcess;
using Clock = std::chrono::steady_clock;

struct Terminal {
    std::string name;
    // {line} stands for the device; {out} for the file, when the program writes it itself
    // (its standard output then goes to the keys' terminal, read as a screen).
    std::vector<std::string> argv;
    std::string quit;               // the keys that leave
};

struct Figures {
    double bytesPerSecond = 0;
    double cpuPerMb = 0;  // ms
    bool whole = false;
    double quitMs = -1;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string flood(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return data;
}

off_t fileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

// Writes `data` into `fd` as fast as it takes it; until `done` says so when `endless`.
void pour(int fd, const std::string& data, const std::string& out, bool endless,
          const std::function<bool()>& done) {
    size_t at = 0;
    auto moved = Clock::now();
    while (endless ? !done() : at < data.size()) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
        if ((p.revents & POLLOUT) == 0) {
            if (!endless && fileSize(out) >= static_cast<off_t>(data.size())) break;
            // A program that takes nothing for 10 s is not waited for.
            if (!endless && Clock::now() - moved > 10s) break;
            continue;
        }
        const size_t chunk = std::min<size_t>(65536, data.size() - at % data.size());
        const ssize_t n = write(fd, data.data() + at % data.size(), chunk);
        if (n > 0) {
            at += static_cast<size_t>(n);
            moved = Clock::now();
        }
    }
}

// One program on one device: the flood into its file, then the quit keys.
Figures measure(const Terminal& t, const std::string& device, int feed, const std::string& data,
                const std::string& folder) {
    int userMaster = -1, userSlave = -1;
    openpty(&userMaster, &userSlave, nullptr, nullptr, nullptr);
    fcntl(userMaster, F_SETFL, fcntl(userMaster, F_GETFL) | O_NONBLOCK);
    const std::string out = folder + "/" + t.name + ".out";
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ChildOptions options;
    options.stdinFd = userSlave;
    options.stdoutFd = outFd;
    options.discardOutput = true;
    options.newSession = true;
    std::vector<std::string> argv;
    for (const std::string& word : t.argv) {
        if (word == "{out}") options.stdoutFd = userSlave;
        argv.push_back(word == "{line}" ? device : word == "{out}" ? out : word);
    }
    const double cpuBefore = cpuSeconds();
    ChildProcess program(argv, options);
    std::this_thread::sleep_for(1s);  // ready for the line
    const auto start = Clock::now();
    pour(feed, data, out, false, {});
    while (fileSize(out) < static_cast<off_t>(data.size()) && Clock::now() - start < 30s) {
        // The keys' terminal is read, as a screen would be.
        char sink[4096];
        while (read(userMaster, sink, sizeof sink) > 0) {}
        std::this_thread::sleep_for(2ms);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Figures f;
    f.bytesPerSecond = data.size() / seconds;
    std::ifstream got(out, std::ios::binary);
    f.whole = std::string(std::istreambuf_iterator<char>(got), {}) == data;
    // The quit keys with the flood going on.
    const auto quitAt = Clock::now();
    std::atomic<bool> ended{false};
    std::thread keys([&] {
        std::this_thread::sleep_for(200ms);
        write(userMaster, t.quit.data(), t.quit.size());
    });
    std::thread pouring([&] { pour(feed, data, out, true, [&] { return ended.load(); }); });
    // The end is seen to the millisecond, the program left for wait() to collect.
    siginfo_t info{};
    while (Clock::now() - quitAt < 10s) {
        info.si_pid = 0;
        if (waitid(P_PID, static_cast<id_t>(program.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid != 0) {
            f.quitMs = std::chrono::duration<double, std::milli>(Clock::now() - quitAt).count() - 200;
            break;
        }
        char sink[4096];
        while (read(userMaster, sink, sizeof sink) > 0) {}
        std::this_thread::sleep_for(1ms);
    }
    program.wait(1s);
    ended = true;
    keys.join();
    pouring.join();
    f.cpuPerMb = (cpuSeconds() - cpuBefore) * 1000 / (data.size() / 1e6);
    close(outFd);
    close(userMaster);
    close(userSlave);
    unlink(out.c_str());
    return f;
}

void print(const std::string& name, const std::string& route, const Figures& f) {
    std::printf("%-12s %-5s %10.0f B/s  %7.1f ms CPU/MB  %-9s quit %s\n", name.c_str(),
                route.c_str(), f.bytesPerSecond, f.cpuPerMb, f.whole ? "whole" : "DIFFERENT",
                f.quitMs < 0 ? "did not end" : (std::to_string(static_cast<int>(f.quitMs)) + " ms").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 8;
    const std::string data = flood(megabytes * 1000 * 1000);
    char folderTemplate[] = "/tmp/brisk-flood-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    std::printf("a flood of %zu MB into a file\n", megabytes);
    const std::vector<Terminal> terminals = {
        {"brisk", {BRISK_PROGRAM, "term", "{line}", "-b", "921600"}, "\x1Dq"},
        {"picocom", {"picocom", "-q", "-b", "921600", "{line}"}, "\x01\x18"},
        {"tio", {"tio", "-b", "921600", "--log", "--log-file", "{out}", "{line}"}, "\x14q"},
    };
    for (const Terminal& t : terminals) {
        int master = -1, slave = -1;
        openpty(&master, &slave, nullptr, nullptr, nullptr);
        termios raw{};
        tcgetattr(master, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        print(t.name, "pty", measure(t, ttyname(slave), master, data, folder));
        close(master);
        close(slave);
    }
    // tcp://: socat listens and pours what comes on its standard input to the client.
    int feed[2];
    if (pipe(feed) == 0) {
        const int port = 20000 + getpid() % 20000;
        ChildOptions options;
        options.stdinFd = feed[0];
        options.discardOutput = true;
        ChildProcess socat({"socat", "-u", "STDIN", "TCP-LISTEN:" + std::to_string(port) +
                                                        ",bind=127.0.0.1,reuseaddr"},
                           options);
        close(feed[0]);
        std::this_thread::sleep_for(300ms);
        fcntl(feed[1], F_SETFL, fcntl(feed[1], F_GETFL) | O_NONBLOCK);
        print("brisk", "tcp",
              measure({"brisk", {BRISK_PROGRAM, "term", "{line}"}, "\x1Dq"},
                      "tcp://127.0.0.1:" + std::to_string(port), feed[1], data, folder));
        close(feed[1]);
        socat.wait(2s);
    }
    rmdir(folder.c_str());
    return 0;
}
