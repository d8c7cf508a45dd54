/* Brisklane: serial communications on COM1..COM4 for client programs.
 *
 * A client starts the library (SERIALSTARTUPHWND for notification by window message,
 * SERIALSTARTUP for notification by DDE EXECUTE), opens ports, sends, receives the bytes
 * that arrive when it is told of them, dials a modem, moves files with XMODEM and shuts the
 * library down. Every function runs inside the call on the caller's thread; where it waits
 * it pumps the thread's messages, so the client's handlers may call the library again.
 *
 * Conventions
 *   - Results are 16-bit: -1 when the library is not started (for the functions that test
 *     it) and for most failures, small negative codes where a function lists them.
 *   - A port is named by its number 1..4 only in SERIALOPENPORT; every other function takes
 *     the device handle that SERIALOPENPORT returned.
 *   - Texts are NUL-terminated 8-bit strings. A null text is taken as empty; a null buffer
 *     with a non-zero count moves nothing.
 *   - In monitor mode (a nonzero first argument to a start-up) the library shows its main
 *     window with the traffic monitor and reports failures in message boxes.
 *
 * The C interface is plain C: fixed-width integers, no exceptions cross it.
 */
#ifndef BRISKLANE_SERIAL_H
#define BRISKLANE_SERIAL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Start-up and shutdown ------------------------------------------------------------ */

/* Starts the library; arrivals are told by sending `notifyMessage` to `notifyWindow`
 * (wParam the device handle, lParam low word the count of waiting bytes).
 * 1 started; 0 refused because the library is started already. */
int16_t SERIALSTARTUPHWND(int16_t showMonitor, uint16_t notifyWindow, uint16_t notifyMessage);

/* Starts the library and finds the client's DDE server by broadcasting WM_DDE_INITIATE for
 * `appName`/`topicName`; each arrival posts `commandText` (at most 31 characters; a longer
 * text is cut to 31) as a DDE EXECUTE. 1 started; 0 refused because started already. */
int16_t SERIALSTARTUP(int16_t showMonitor, const char* appName, const char* topicName,
                      const char* commandText);

/* Closes every open port and destroys the main window. Always 1. */
int16_t SERIALSHUTDOWN(void);

/* The library's unload entry. Always 1; closes nothing (call SERIALSHUTDOWN first). */
int16_t WEP(int16_t reason);

/* The window procedure of the library's main window (class "Kwtalker"). */
int32_t MAINWNDPROC(uint16_t window, uint16_t message, uint16_t wParam, int32_t lParam);

/* ---- Ports ---------------------------------------------------------------------------- */

/* Opens COM`port` (1..4) with the queue sizes (0 or less: 4096), the rate, data bits
 * (7 or 8 in the mode text; the line gets `dataBits` itself), stop code (1 one, 2 one and a
 * half, 3 two), parity letter (E M N O S, upper case) and handshake letter (H RTS/CTS,
 * X XON/XOFF, D DTR/DSR, either case). Returns the device handle (0 or more); the negative
 * open code when the port could not be opened; -1 when not started or when the port was
 * opened but its line could not be set (the port then stays open). */
int16_t SERIALOPENPORT(int16_t port, int16_t inQueue, int16_t outQueue, int32_t baud,
                       int16_t dataBits, int16_t stopCode, const char* parityText,
                       const char* handshakeText);

/* Closes the device and frees the slot that holds it. 0 closed; -1 the close failed. */
int16_t SERIALCLOSEPORT(int16_t handle);

/* Sets how many bytes must wait before the client is told (0 or less: 1). Always 1. */
int16_t SERIALNOTIFICATION(int16_t handle, int16_t threshold);

/* ---- Line errors ---------------------------------------------------------------------- */

int16_t SERIALERRORON(void);       /* count line errors: 1, or -1 when not started */
int16_t SERIALERROROFF(void);      /* clear them without counting: 1, or -1 */
int16_t SERIALDISPLAYERRORS(void); /* the modal "Communication Errors" dialog: 1, or -1 */
int16_t DISPCOMMERRORS(uint16_t dialog, uint16_t message, uint16_t wParam, int32_t lParam);

/* ---- Sending and receiving ------------------------------------------------------------ */

/* Queues `length` bytes (a negative length is taken as 0) and returns how many were
 * queued; a transmit queue that accepts nothing for 5000 ms ends the call early. */
int16_t SERIALSEND(int16_t handle, const void* buffer, int16_t length);

/* During a delivery: writes the delivering port's device handle as decimal text into
 * `portText` (at least 7 bytes), reads up to `maxCount` waiting bytes into `buffer` and
 * returns their number; 0 ends the delivery. */
int16_t SERIALRECEIVE(char* portText, void* buffer, int16_t maxCount);
int16_t SERIALRECEIVEHWND(void* buffer, int16_t maxCount);

/* ---- Modem ---------------------------------------------------------------------------- */

/* Probes the modem with "AT", sends `dialText` and a carriage return, and waits up to
 * 90 s in the "Dialing Number..." dialog. 1 connected; 0 no modem, another answer, time
 * out or stopped by the user; -1 not started, a dial running, or no dialog. */
int16_t SERIALDIAL(int16_t handle, const char* dialText);
int16_t DISPLAYDIALDLG(uint16_t dialog, uint16_t message, uint16_t wParam, int32_t lParam);

/* Copies the last recognised modem answer into `text` (at least 31 bytes) and returns its
 * length; 0 when none since start-up; -1 when not started. */
int16_t SERIALGETMODEMRESPONE(char* text);

/* Drops DTR for 200 ms. 1, or -1 when not started. */
int16_t SERIALMODEMHANGUP(int16_t handle);

/* ---- XMODEM --------------------------------------------------------------------------- */

/* Results: 1 done; 0 (receive) block out of sequence; -1 not started or no dialog;
 * -2 a transfer is running; -3 file error; -4 cancelled; -5 the peer cancelled;
 * -6 too many errors, no start, or (transmit) every EOT answered with NAK. */
int16_t SERIALXMODEMTRANSMIT(int16_t handle, const char* path);
int16_t SERIALXMODEMRECEIVE(int16_t handle, const char* path);
int16_t SERIALCANCELTRANSFER(void); /* 1, or -1 when not started */
int16_t XMODEMDLGPROC(uint16_t dialog, uint16_t message, uint16_t wParam, int32_t lParam);

/* ---- I/O ports ------------------------------------------------------------------------ */

/* Reads one byte at the I/O address into `text` as a one-character text; returns 0..255. */
int16_t SERIALLOWLEVELREAD(int16_t ioAddress, char* text);
/* Writes the first byte of `text` (0 for an empty text) to the I/O address. Always 1. */
int16_t SERIALLOWLEVELWRITE(int16_t ioAddress, const char* text);

#ifdef __cplusplus
}
#endif

#endif /* BRISKLANE_SERIAL_H */
