/* The library's headers first, X11's after them: the client says so with
 * BRISK_NO_WIN16_BOOL, and BOOL is then X11's alone. */
#define BRISK_NO_WIN16_BOOL
#include <brisklane/platform.h>

#include <X11/Xlib.h>
#include <X11/Xmd.h>

int x11HeadersAfter(void);

int x11HeadersAfter(void) {
    BOOL x11Flag = False;
    BRISK_BOOL enabled = IsWindowEnabled(0);
    return (sizeof x11Flag == 1 && enabled == FALSE) ? 0 : 1;
}
