/* Brisklane platform control, the C face: choosing the clock and the desktop, answering
 * message boxes on the headless desktop, injecting input and failures, and looking at what
 * a user would see.
 *
 * A program that never starts the platform gets, at its first platform call, the real
 * clock, the desktop BRISK_DESKTOP names ("headless", the default, "console" or "x11") and
 * COM1..COM4 on the routes the environment names
 * (BRISK_COM1..BRISK_COM4, else /dev/ttyS0..3). C++ programs find the same services, with
 * richer types (desktops of their own, inspection records), in <brisklane/platform_control.hpp>.
 *
 * Summary
 *   system      BriskPlatformStart BriskPlatformStop BriskAdvanceVirtualTime
 *               BriskPlatformMicros
 *   boxes       BriskScriptAnswer BriskMessageBoxCount BriskMessageBoxAt BriskClearMessageBoxes
 *   input       BriskInjectKey BriskInjectClick BriskInjectListDoubleClick
 *               BriskInjectRightButton BriskInjectMouse BriskInjectMove BriskInjectListKey
 *   inspection  BriskListLineCount BriskListLine BriskOutstandingBlocks BriskOutstandingAtoms
 *   faults      BriskInjectFault BriskInjectFaultAfter BriskClearFaults
 *   I/O space   BriskSetIoSpace BriskNameIoPorts BriskIoSpaceSet BriskIoSpaceGet
 */
#ifndef BRISKLANE_PLATFORM_CONTROL_H
#define BRISKLANE_PLATFORM_CONTROL_H

#include <stddef.h>
#include <stdint.h>

#include <brisklane/platform.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The system ------------------------------------------------------------------------ */

typedef enum BriskClock {
    BRISK_CLOCK_REAL = 0,    /* the monotonic clock */
    BRISK_CLOCK_VIRTUAL = 1  /* time moves only while the program waits */
} BriskClock;

typedef enum BriskDesktopKind {
    BRISK_DESKTOP_HEADLESS = 0, /* records message boxes and answers them from a script */
    BRISK_DESKTOP_CONSOLE = 1,  /* monitor lines, boxes and dialogs on standard error */
    BRISK_DESKTOP_X11 = 2       /* windows, dialogs and boxes on the X display of DISPLAY */
} BriskDesktopKind;

typedef struct BriskPlatformConfig {
    BriskClock clock;
    uint32_t virtualStart; /* the first GetTickCount of the virtual clock */
    int16_t screenWidth;   /* 0: 640 */
    int16_t screenHeight;  /* 0: 480 */
    BriskDesktopKind desktop;
} BriskPlatformConfig;

/* Starts a fresh system: every window, timer, atom, block, file, device and script of an
 * earlier one is gone, and every registered library is loaded again. A null config gives
 * the real clock and the headless desktop. 0, or -1 for a config it cannot take (an
 * unknown clock or desktop, a negative screen size, an X11 desktop with no display to show
 * on, which is said on standard error), with nothing started or changed. The X11 desktop's
 * screen size is the display's unless the config gives one. */
BRISK_API int BriskPlatformStart(const BriskPlatformConfig* config);
/* Ends the system: unloads libraries (WEP), closes devices and files. */
BRISK_API void BriskPlatformStop(void);
/* Virtual clock only: lets `ms` milliseconds pass, running what falls due (simulated lines,
 * timers become due; no message is dispatched). Nothing under the real clock. */
BRISK_API void BriskAdvanceVirtualTime(uint32_t ms);
/* Time in microseconds since the system started. */
BRISK_API uint64_t BriskPlatformMicros(void);

/* ---- The trace channel -------------------------------------------------------------------
 * Lines about what the system did and why: a port that would not open, a setting refused,
 * a transfer's retries. The environment variable BRISK_TRACE turns it on when the library
 * is loaded and at every BriskPlatformStart: "stderr", or a file the lines are appended to,
 * optionally followed by ":" and the categories wanted, as in "trace.log:tty,net" (every
 * category without). Each line is the system time in seconds, the category and the text.
 * Off, a trace point costs one test of a bit. */
typedef enum BriskTraceCategory {
    BRISK_TRACE_COMM = 0,     /* "comm": the comm driver's opens, settings and failures */
    BRISK_TRACE_TTY = 1,      /* "tty": the tty backend */
    BRISK_TRACE_NET = 2,      /* "net": the network backends */
    BRISK_TRACE_TRANSFER = 3, /* "transfer": file transfers */
    BRISK_TRACE_DDE = 4       /* "dde": the library's DDE conversation */
} BriskTraceCategory;

/* TRUE when the category is traced: a caller makes its text only then. */
BRISK_API BRISK_BOOL BriskTracing(BriskTraceCategory category);
/* Writes one line of the category when it is traced. */
BRISK_API void BriskTrace(BriskTraceCategory category, const char* text);

/* ---- Message boxes on the headless desktop ----------------------------------------------
 * Answers are given to boxes in order; with none scripted a box is answered IDOK, or IDNO
 * for MB_YESNO, at once. A box held up (holdMs) pumps messages until its virtual time has
 * passed. Nothing happens, and the counts are 0, on another desktop. */
BRISK_API void BriskScriptAnswer(int16_t answer, uint32_t holdMs);
BRISK_API int BriskMessageBoxCount(void);
/* The box shown `index`-th (0 the first): its text and caption copied, cut to the buffers'
 * sizes and NUL-terminated (a null buffer or a size of 0 takes nothing), its style and the
 * answer it got. FALSE for an index past the boxes shown. */
BRISK_API BRISK_BOOL BriskMessageBoxAt(int index, char* text, int textSize, char* caption,
                                       int captionSize, UINT* style, int16_t* answer);
BRISK_API void BriskClearMessageBoxes(void);

/* ---- Input, as a user gives it ------------------------------------------------------------
 * Queued like real input and addressed when it is taken: a key to the focus, a click to the
 * window under the pointer. Input that reaches no window, or a disabled one, is dropped. */
BRISK_API void BriskInjectKey(WPARAM virtualKey, BRISK_BOOL alt);
BRISK_API void BriskInjectClick(HWND button);
BRISK_API void BriskInjectListDoubleClick(HWND list, int16_t line);
BRISK_API void BriskInjectRightButton(HWND window, int16_t x, int16_t y);
BRISK_API void BriskInjectMouse(HWND window, UINT message, WPARAM wParam, int16_t x, int16_t y);
BRISK_API void BriskInjectMove(HWND window, int16_t x, int16_t y);
BRISK_API void BriskInjectListKey(HWND list, WPARAM virtualKey);

/* ---- Inspection ------------------------------------------------------------------------- */
/* Lines of a list box; -1 when `list` is not one. */
BRISK_API int BriskListLineCount(HWND list);
/* Line `line` copied into `buffer` (cut to `size`, NUL-terminated); its full length, or -1
 * for a line or list that does not exist. */
BRISK_API int BriskListLine(HWND list, int line, char* buffer, int size);
/* Global memory blocks and atoms not yet freed or deleted. */
BRISK_API int BriskOutstandingBlocks(void);
BRISK_API int BriskOutstandingAtoms(void);

/* ---- Failure injection -------------------------------------------------------------------
 * The next `count` calls of the service fail (count < 0: every call until cleared); the
 * platform's start clears them. */
typedef enum BriskFault {
    BRISK_FAULT_ADD_ATOM = 0,
    BRISK_FAULT_GLOBAL_ALLOC,
    BRISK_FAULT_GLOBAL_LOCK,
    BRISK_FAULT_CREATE_WINDOW,
    BRISK_FAULT_CREATE_DIALOG, /* DialogBox and CreateDialog */
    BRISK_FAULT_REGISTER_CLASS,
    BRISK_FAULT_FILE_OPEN,     /* _lopen */
    BRISK_FAULT_FILE_CREATE,   /* _lcreat */
    BRISK_FAULT_FILE_READ,
    BRISK_FAULT_FILE_WRITE,
    BRISK_FAULT_FILE_SEEK,
    BRISK_FAULT_FILE_CLOSE
} BriskFault;
BRISK_API void BriskInjectFault(BriskFault fault, int count);
/* Lets the first `skip` calls succeed, then fails `count` calls. */
BRISK_API void BriskInjectFaultAfter(BriskFault fault, int skip, int count);
BRISK_API void BriskClearFaults(void);

/* ---- I/O space ---------------------------------------------------------------------------
 * Simulated (the default under the virtual clock): 64 K bytes, all 0xFF at the start.
 * Real (the default under the real clock): only the ports named by the environment variable
 * BRISK_IOPORTS (such as "0x3f8-0x3ff,0x2f8") or by BriskNameIoPorts reach the hardware,
 * each range granted with ioperm (never iopl), else through /dev/port; a refused access
 * reads 0xFF and writes nothing. Every other port is answered by the simulated space. */
typedef enum BriskIoSpace { BRISK_IO_SIMULATED = 0, BRISK_IO_REAL = 1 } BriskIoSpace;
BRISK_API void BriskSetIoSpace(BriskIoSpace kind);
/* Names more real ports: TRUE, or FALSE with the reason in `error` (when given) and nothing
 * named. They stay named until the platform starts again. */
BRISK_API BRISK_BOOL BriskNameIoPorts(const char* ranges, char* error, size_t errorSize);
BRISK_API void BriskIoSpaceSet(WORD address,
                               BYTE value);   /* what the next _inp of the address reads */
BRISK_API BYTE BriskIoSpaceGet(WORD address); /* what the last _outp wrote there */

#ifdef __cplusplus
}  // extern "C"
#endif

#endif /* BRISKLANE_PLATFORM_CONTROL_H */
