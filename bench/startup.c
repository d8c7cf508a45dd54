/* Short commands, whole processes: brisk --help and brisk send of a 1-byte file to a
 * simulated receiver, next to sx --help and rx --help measured in the same run, each started
 * 21 times (the first not counted). For each: the median processor time (user + system) and
 * the largest peak resident memory (ru_maxrss); then, of a running `brisk term` on a
 * pseudo-terminal, the shared libraries it maps (/proc/PID/maps) and its peak resident
 * memory so far (VmHWM of /proc/PID/status).
 *
 *   bench_startup
 *
 * A child's peak includes what its parent had mapped when it started it; this launcher is a
 * small C program and prints that floor (the peak of `true`). Targets: brisk --help at most
 * 1.5 times the CPU of sx --help; brisk send and brisk term at most 4 MB.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { kRuns = 21 };

typedef struct {
    double cpuMs; /* median */
    double peakMb;
    int status;
} Figure;

static int compare(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static int runOnce(char* const argv[], struct rusage* usage) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, argv[0], &actions, NULL, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status = 0;
    wait4(child, &status, 0, usage);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static Figure measure(char* const argv[]) {
    double cpu[kRuns];
    Figure f = {0, 0, 0};
    for (int i = 0; i <= kRuns; ++i) {
        struct rusage usage;
        memset(&usage, 0, sizeof usage);
        f.status = runOnce(argv, &usage);
        if (i == 0) continue;
        cpu[i - 1] = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        if (usage.ru_maxrss / 1024.0 > f.peakMb) f.peakMb = usage.ru_maxrss / 1024.0;
    }
    qsort(cpu, kRuns, sizeof cpu[0], compare);
    f.cpuMs = cpu[kRuns / 2];
    return f;
}

static void print(const char* what, Figure f) {
    printf("%-40s %6.2f ms CPU %6.2f MB peak%s\n", what, f.cpuMs, f.peakMb,
           f.status == 0 ? "" : "  (exit status not 0)");
}

typedef struct {
    int libraries; /* counted by path */
    double peakMb;
} TermFigure;

/* The peak resident memory of a running process, from its status. */
static double peakOf(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* status = fopen(path, "r");
    char line[256];
    long kb = -1;
    while (status != NULL && fgets(line, sizeof line, status) != NULL) {
        if (sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    }
    if (status != NULL) fclose(status);
    return kb / 1024.0;
}

/* What a brisk term on a pseudo-terminal maps and has touched once it is waiting. */
static TermFigure measureTerm(void) {
    TermFigure figure = {-1, -1};
    int master = -1, slave = -1;
    if (openpty(&master, &slave, NULL, NULL, NULL) != 0) return figure;
    int input[2];
    if (pipe(input) != 0) return figure;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {BRISK_PROGRAM, "term", ttyname(slave), NULL};
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, NULL, argv, environ) != 0) return figure;
    posix_spawn_file_actions_destroy(&actions);
    const struct timespec settle = {0, 300 * 1000 * 1000};
    nanosleep(&settle, NULL);
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/maps", (int)child);
    FILE* maps = fopen(path, "r");
    char seen[64][256];
    int count = 0;
    char line[512];
    while (maps != NULL && fgets(line, sizeof line, maps) != NULL) {
        const char* name = strchr(line, '/');
        if (name == NULL || strstr(name, ".so") == NULL) continue;
        int known = 0;
        for (int i = 0; i < count; ++i) known = known || strncmp(seen[i], name, 255) == 0;
        if (!known && count < 64) snprintf(seen[count++], sizeof seen[0], "%s", name);
    }
    if (maps != NULL) fclose(maps);
    figure.libraries = count;
    figure.peakMb = peakOf(child);
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    close(input[0]);
    close(input[1]);
    close(master);
    close(slave);
    return figure;
}

int main(void) {
    char oneByte[] = "/tmp/bench_startup_XXXXXX";
    const int fd = mkstemp(oneByte);
    if (fd < 0 || write(fd, "x", 1) != 1) return 1;
    close(fd);

    char* floorArgs[] = {"true", NULL};
    char* sxArgs[] = {"sx", "--help", NULL};
    char* rxArgs[] = {"rx", "--help", NULL};
    char* helpArgs[] = {BRISK_PROGRAM, "--help", NULL};
    char* sendArgs[] = {BRISK_PROGRAM, "send", "sim:receiver", oneByte, NULL};

    print("true (the launcher's floor)", measure(floorArgs));
    const Figure sx = measure(sxArgs);
    print("sx --help", sx);
    print("rx --help", measure(rxArgs));
    const Figure help = measure(helpArgs);
    print("brisk --help", help);
    const Figure send = measure(sendArgs);
    print("brisk send sim:receiver (1 byte)", send);
    printf("brisk --help: %.2f times sx --help's CPU, target <= 1.5\n", help.cpuMs / sx.cpuMs);
    printf("brisk send: %.2f MB peak, target <= 4\n", send.peakMb);
    const TermFigure term = measureTerm();
    printf("brisk term on a pty: %.2f MB peak, target <= 4\n", term.peakMb);
    printf("shared libraries of brisk term on the console: %d\n", term.libraries);
    unlink(oneByte);
    return 0;
}
