/* The arrival client: a window told by the library's arrival message of the bytes that
 * reach COM1. It sends "ATI\r", prints what arrives for a while (2000 ms, or the
 * milliseconds given as its argument) and shuts the library down.
 *
 * Every result is checked: on a failure it says which step failed and exits 1.
 *
 *   BRISK_COM1=sim:echo ./arrival_client        no hardware: the echo sends "ATI\r" back
 *   BRISK_COM1=/dev/ttyUSB0 ./arrival_client    a modem on a USB adapter answers ATI
 */
#include <brisklane/platform.h>
#include <brisklane/serial.h>

#include <stdio.h>
#include <stdlib.h>

#define WM_ARRIVAL (WM_USER + 1) /* the library sends it when bytes wait */
#define LISTEN_TIMER 1

static int listening = 1;

static LRESULT clientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ARRIVAL) {
        char bytes[256];
        int16_t count;
        while ((count = SERIALRECEIVEHWND(bytes, (int16_t)sizeof bytes)) > 0) {
            fwrite(bytes, 1, (size_t)count, stdout);
        }
        fflush(stdout);
        return 0;
    }
    if (message == WM_TIMER && wParam == LISTEN_TIMER) {
        /* A flag, not WM_QUIT: a quit posted while a library wait pumps would be taken by
         * that wait. */
        listening = 0;
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

static int fail(const char* step, int result) {
    fprintf(stderr, "arrival_client: %s (result %d)\n", step, result);
    return 1;
}

int main(int argc, char** argv) {
    const UINT listenMs = argc > 1 ? (UINT)strtoul(argv[1], NULL, 10) : 2000;
    WNDCLASS wc = {0};
    HWND window;
    MSG msg;
    int16_t port;
    int16_t result;

    wc.lpfnWndProc = clientProc;
    wc.lpszClassName = "ArrivalClient";
    if (RegisterClass(&wc) == 0) return fail("RegisterClass failed", 0);
    window = CreateWindow("ArrivalClient", "", WS_OVERLAPPED, 0, 0, 0, 0, 0, 0, 0, NULL);
    if (window == 0) return fail("CreateWindow failed", 0);

    result = SERIALSTARTUPHWND(0, window, WM_ARRIVAL); /* 0: not in monitor mode */
    if (result != 1) return fail("SERIALSTARTUPHWND refused to start", result);
    port = SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", ""); /* COM1, 9600 8N1 */
    if (port < 0) {
        SERIALSHUTDOWN();
        return fail("SERIALOPENPORT could not open COM1 (see BRISK_COM1)", port);
    }
    result = SERIALSEND(port, "ATI\r", 4);
    if (result != 4) {
        SERIALSHUTDOWN();
        return fail("SERIALSEND did not send all 4 bytes", result);
    }

    if (SetTimer(window, LISTEN_TIMER, listenMs, NULL) == 0) {
        SERIALSHUTDOWN();
        return fail("SetTimer failed", 0);
    }
    while (listening && GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    KillTimer(window, LISTEN_TIMER);

    result = SERIALCLOSEPORT(port);
    if (result != 0) {
        SERIALSHUTDOWN();
        return fail("SERIALCLOSEPORT failed", result);
    }
    SERIALSHUTDOWN();
    DestroyWindow(window);
    return 0;
}
