/* The reference for an idle client: the cheapest program of the polled design, which opens
 * N pseudo-terminals and asks each for its input count 100 times a second, nothing else.
 *
 *   bench_poll_loop_100hz N   (runs until it is killed)
 */
#define _DEFAULT_SOURCE
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <time.h>

int main(int argc, char** argv) {
    const int count = argc > 1 ? atoi(argv[1]) : 1;
    if (count < 1 || count > 16) {
        fprintf(stderr, "usage: %s N (1 to 16 pseudo-terminals)\n", argv[0]);
        return 2;
    }
    int slaves[16];
    for (int i = 0; i < count; ++i) {
        int master = -1;
        if (openpty(&master, &slaves[i], NULL, NULL, NULL) != 0) return 1;
    }
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        next.tv_nsec += 10000000L;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
        for (int i = 0; i < count; ++i) {
            int waiting = 0;
            ioctl(slaves[i], FIONREAD, &waiting);
        }
    }
}
