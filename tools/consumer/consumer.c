/* A client in C of the installed package: on the simulated line that BRISK_COM1 names
 * (sim:echo), what it sends comes back. Exits 0 when it does. */
#include <brisklane/comm.h>
#include <brisklane/platform.h>
#include <brisklane/serial.h>

#include <stdio.h>
#include <string.h>

int main(void) {
    char back[8] = {0};
    int got = 0;
    DWORD start;
    int16_t port;

    if (SERIALSTARTUPHWND(0, 0, 0) != 1) return puts("consumer_c: no start"), 1;
    port = SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", "");
    if (port < 0) return printf("consumer_c: COM1 not opened (%d)\n", port), 1;
    if (SERIALSEND(port, "ping", 4) != 4) return puts("consumer_c: not sent"), 1;
    for (start = GetTickCount(); got < 4 && GetTickCount() - start < 2000;) {
        const int16_t n = ReadComm(port, back + got, (int16_t)(4 - got));
        got += n < 0 ? -n : n;
        if (got < 4) SystemIdle();
    }
    SERIALCLOSEPORT(port);
    SERIALSHUTDOWN();
    if (got != 4 || memcmp(back, "ping", 4) != 0) return puts("consumer_c: no echo"), 1;
    puts("consumer_c: ping came back");
    return 0;
}
