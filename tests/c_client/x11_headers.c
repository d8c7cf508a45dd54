/* A C client that includes X11's and glib's headers before the library's: X11's BOOL (an
 * unsigned char) and glib's TRUE and FALSE stay theirs, the library's functions keep their
 * 16-bit BRISK_BOOL, and nothing clashes at compile or link time. The other order is
 * x11_headers_after.c. Exits 0 when the platform answered through both. */
#include <X11/Xlib.h>
#include <X11/Xmd.h>
#include <glib.h>

#include <brisklane/comm.h>
#include <brisklane/platform.h>
#include <brisklane/platform_control.h>
#include <brisklane/serial.h>

#include <stdio.h>

int x11HeadersAfter(void);

int main(void) {
    BOOL x11Flag = True; /* X11's: one byte */
    gboolean glibFlag = TRUE;
    BRISK_BOOL exists;
    BriskPlatformConfig config = {BRISK_CLOCK_VIRTUAL, 0, 0, 0, BRISK_DESKTOP_HEADLESS};
    HWND window;
    if (sizeof x11Flag != 1 || sizeof(BRISK_BOOL) != 2 || !glibFlag) {
        fprintf(stderr, "the types are not those of their headers\n");
        return 1;
    }
    if (BriskPlatformStart(&config) != 0) return 1;
    window = CreateWindow("static", "x11 headers", 0, 0, 0, 10, 10, 0, 0, 0, NULL);
    exists = IsWindow(window);
    DestroyWindow(window);
    BriskPlatformStop();
    if (exists != TRUE) {
        fprintf(stderr, "IsWindow gave %d\n", exists);
        return 1;
    }
    return x11HeadersAfter();
}
