/* A DDE server client: the library is started with SERIALSTARTUP and finds this program's
 * window by its WM_DDE_INITIATE broadcast; each arrival comes as a WM_DDE_EXECUTE of the
 * command text given at start-up, which the window executes by reading the bytes with
 * SERIALRECEIVE. It sends "hello\r" on COM1, serves for a while (2000 ms, or the
 * milliseconds given as its argument), prints what arrived and from which device, and
 * shuts down, which ends the conversation.
 *
 * Every result is checked: on a failure it says which step failed and exits 1.
 *
 *   BRISK_COM1=sim:echo ./dde_server
 */
#include <brisklane/platform.h>
#include <brisklane/serial.h>

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define APPLICATION "BriskDemo"
#define TOPIC "Serial"
#define COMMAND "[receive]"
#define ACK_POSITIVE 0x8000
#define SERVE_TIMER 1

static HWND partner;       /* the library's window, once the initiate was answered */
static int executes;       /* EXECUTE messages taken */
static int serving = 1;

/* DDE names compare without regard to case. */
static int isName(ATOM atom, const char* name) {
    char text[64];
    const char* t = text;
    if (GlobalGetAtomName(atom, text, (int16_t)sizeof text) == 0) return 0;
    for (; *t != '\0' && *name != '\0'; ++t, ++name) {
        if (toupper((unsigned char)*t) != toupper((unsigned char)*name)) return 0;
    }
    return *t == *name;
}

static void answerInitiate(HWND server, HWND client, ATOM application, ATOM topic) {
    if (!isName(application, APPLICATION) || !isName(topic, TOPIC)) return;
    partner = client;
    /* The answer carries atoms of the server's own; the library deletes them. */
    SendMessage(client, WM_DDE_ACK, server,
                MAKELPARAM(GlobalAddAtom(APPLICATION), GlobalAddAtom(TOPIC)));
}

static void execute(HWND server, HWND client, HGLOBAL block) {
    const char* command = GlobalLock(block);
    const int known = command != NULL && GlobalSize(block) > strlen(COMMAND) &&
                      strncmp(command, COMMAND, GlobalSize(block)) == 0;
    if (command != NULL) GlobalUnlock(block);
    ++executes;
    if (known) {
        char device[8];
        char bytes[256];
        int16_t count;
        while ((count = SERIALRECEIVE(device, bytes, (int16_t)sizeof bytes)) > 0) {
            printf("device %s: %.*s\n", device, (int)count, bytes);
        }
        fflush(stdout);
    }
    /* The block goes back with the acknowledgement; the library frees it. */
    PostMessage(client, WM_DDE_ACK, server, MAKELPARAM(known ? ACK_POSITIVE : 0, block));
}

static LRESULT serverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DDE_INITIATE:
            answerInitiate(window, wParam, LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_DDE_EXECUTE:
            execute(window, wParam, HIWORD(lParam));
            return 0;
        case WM_DDE_TERMINATE:
            if (wParam == partner) {
                PostMessage(partner, WM_DDE_TERMINATE, window, 0);
                partner = 0;
            }
            return 0;
        case WM_TIMER:
            if (wParam == SERVE_TIMER) serving = 0;
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

static int fail(const char* step, int result) {
    fprintf(stderr, "dde_server: %s (result %d)\n", step, result);
    return 1;
}

int main(int argc, char** argv) {
    const UINT serveMs = argc > 1 ? (UINT)strtoul(argv[1], NULL, 10) : 2000;
    WNDCLASS wc = {0};
    HWND window;
    MSG msg;
    int16_t port;
    int16_t result;

    wc.lpfnWndProc = serverProc;
    wc.lpszClassName = "DdeServerClient";
    if (RegisterClass(&wc) == 0) return fail("RegisterClass failed", 0);
    window = CreateWindow("DdeServerClient", "", WS_OVERLAPPED, 0, 0, 0, 0, 0, 0, 0, NULL);
    if (window == 0) return fail("CreateWindow failed", 0);

    result = SERIALSTARTUP(0, APPLICATION, TOPIC, COMMAND);
    if (result != 1) return fail("SERIALSTARTUP refused to start", result);
    if (partner == 0) {
        SERIALSHUTDOWN();
        return fail("the library's initiate did not reach this server", 0);
    }
    port = SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", "");
    if (port < 0) {
        SERIALSHUTDOWN();
        return fail("SERIALOPENPORT could not open COM1 (see BRISK_COM1)", port);
    }
    result = SERIALSEND(port, "hello\r", 6);
    if (result != 6) {
        SERIALSHUTDOWN();
        return fail("SERIALSEND did not send all 6 bytes", result);
    }

    if (SetTimer(window, SERVE_TIMER, serveMs, NULL) == 0) {
        SERIALSHUTDOWN();
        return fail("SetTimer failed", 0);
    }
    while (serving && GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    KillTimer(window, SERVE_TIMER);

    result = SERIALCLOSEPORT(port);
    SERIALSHUTDOWN();
    if (result != 0) return fail("SERIALCLOSEPORT failed", result);
    printf("%d execute(s) served\n", executes);
    DestroyWindow(window);
    return 0;
}
