/* Brisklane: how the library's monitor list writes the bytes it records, for a desktop (or
 * a client) that reads the lines back. A control byte with a name of its own is written as
 * that name, a zero byte as SERIAL_MONITOR_ZERO_LINE, every other byte as itself. */
#ifndef BRISKLANE_MONITOR_LINES_H
#define BRISKLANE_MONITOR_LINES_H

#include <stddef.h>

/* The names of the control bytes 0x00..0x1F, NULL for a byte written as itself (none is
 * longer than five characters, which sizes a monitor line). An initializer:
 *   static const char* const names[32] = SERIAL_MONITOR_CONTROL_NAMES; */
#define SERIAL_MONITOR_CONTROL_NAMES                                                   \
    {                                                                                  \
        NULL, "<soh>", "<stx>", "<etx>", "<eot>", "<enq>", "<ack>", "<bel>",           \
        NULL, "<tab>", "<lf>", NULL, "<ff>", "<cr>", NULL, NULL,                       \
        "<dle>", NULL, NULL, NULL, NULL, "<nak>", "<syn>", "<etb>",                    \
        "<can>", NULL, NULL, "<esc>", NULL, NULL, NULL, NULL                           \
    }

/* The line of a zero byte. */
#define SERIAL_MONITOR_ZERO_LINE "<Zero length string>"

#endif /* BRISKLANE_MONITOR_LINES_H */
