/* A client written in C: it registers a window class, creates its window, runs a message
 * loop with a timer, and is told by the library's arrival message of the bytes an echo
 * sends back on a simulated line. Every public header is included, so a header that is not
 * plain C fails this build. Exits 0 when the whole road worked, else names the step. */
#include <brisklane/comm.h>
#include <brisklane/platform.h>
#include <brisklane/platform_control.h>
#include <brisklane/serial.h>
#include <brisklane/sim.h>
#include <brisklane/transfer.h>

#include <stdio.h>
#include <string.h>

#define ARRIVAL (WM_USER + 7)
#define GIVE_UP_TIMER 1

static char received[64];
static int receivedCount;
static int handleSeen = -1;
static int gaveUp;

static LRESULT clientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ARRIVAL) {
        char buffer[16];
        int16_t n;
        handleSeen = (int16_t)wParam;
        while ((n = SERIALRECEIVEHWND(buffer, (int16_t)sizeof buffer)) > 0) {
            if (receivedCount + n > (int)sizeof received) n = (int16_t)(sizeof received - receivedCount);
            memcpy(received + receivedCount, buffer, (size_t)n);
            receivedCount += n;
        }
        if (receivedCount >= 5) PostQuitMessage(0);
        return 0;
    }
    if (message == WM_TIMER && wParam == GIVE_UP_TIMER) {
        gaveUp = 1;
        PostQuitMessage(1);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

static int fail(const char* step) {
    fprintf(stderr, "c client: %s\n", step);
    return 1;
}

int main(void) {
    BriskPlatformConfig config = {BRISK_CLOCK_VIRTUAL, 0, 0, 0, BRISK_DESKTOP_HEADLESS};
    WNDCLASS wc;
    HWND window;
    MSG msg;
    int16_t handle;

    if (BriskPlatformStart(&config) != 0) return fail("the platform did not start");
    BriskAttachEcho(2);

    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = clientProc;
    wc.lpszClassName = "CClient";
    if (RegisterClass(&wc) == 0) return fail("RegisterClass failed");
    window = CreateWindow("CClient", "C client", WS_OVERLAPPED, 0, 0, 100, 100, 0, 0, 0, NULL);
    if (window == 0) return fail("CreateWindow failed");
    if (SetTimer(window, GIVE_UP_TIMER, 5000, NULL) == 0) return fail("SetTimer failed");

    if (SERIALSTARTUPHWND(0, window, ARRIVAL) != 1) return fail("SERIALSTARTUPHWND failed");
    handle = SERIALOPENPORT(2, 1024, 1024, 9600, 8, 1, "N", "");
    if (handle != 1) return fail("SERIALOPENPORT did not give COM2's handle");
    if (SERIALSEND(handle, "hello", 5) != 5) return fail("SERIALSEND did not send 5 bytes");

    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (gaveUp) return fail("no arrival message within 5 s");
    if (handleSeen != handle) return fail("the arrival named another device");
    if (receivedCount != 5 || memcmp(received, "hello", 5) != 0) return fail("the echo differs");

    SERIALSHUTDOWN();
    BriskPlatformStop();
    return 0;
}
