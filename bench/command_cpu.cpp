// The processor time of a whole command, as a share of one core over its wall time.
//
//   bench_command_cpu TARGET SECONDS -- COMMAND [ARG ...]
//
// Every `{pty}` among the arguments is replaced by the path of a fresh pseudo-terminal whose
// far end this program holds (and reads, so that nothing the command writes fills it).
// The command's standard input is a pipe: with SECONDS above 0 it is closed after that many
// seconds (a `brisk term` then leaves half a second later), with 0 at once. The figure is the
// command's user and system time over its wall time, printed next to TARGET (per cent).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: %s TARGET_PERCENT SECONDS -- COMMAND [ARG ...]\n", argv[0]);
        return 2;
    }
    const double target = std::atof(argv[1]);
    const double holdSeconds = std::atof(argv[2]);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 1;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    const std::string ptyPath = ttyname(slave);
    std::vector<std::string> words;
    std::string shown;
    for (int i = 4; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "{pty}") word = ptyPath;
        words.push_back(word);
        shown += (shown.empty() ? "" : " ") + std::string(argv[i]);
    }
    int input[2];
    if (pipe(input) != 0) return 1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(input[0], STDIN_FILENO);
        close(input[0]);
        close(input[1]);
        close(master);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        std::vector<char*> args;
        for (std::string& word : words) args.push_back(word.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(input[0]);
    close(slave);
    if (holdSeconds <= 0) close(input[1]);
    bool inputOpen = holdSeconds > 0;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t ended = wait4(child, &status, WNOHANG, &usage);
        if (ended == child) break;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (inputOpen && elapsed >= holdSeconds) {
            close(input[1]);
            inputOpen = false;
        }
        pollfd far{master, POLLIN, 0};
        if (poll(&far, 1, 100) > 0 && (far.revents & POLLIN)) {
            char sink[4096];
            while (read(master, sink, sizeof sink) > 0) {
            }
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    std::printf("%s: %.2f %% of a core (%.3f s CPU in %.2f s), target <= %.2f %%, exit %d\n",
                shown.c_str(), 100 * cpu / wall, cpu, wall, target,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    close(master);
    return 0;
}
