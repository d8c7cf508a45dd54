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
 * (wParam the device handle, lParam low word the count of waiting bytes, high word 0).
 * A nonzero `showMonitor` shows the main window with the traffic monitor.
 * 1 started (also when the main window could not be made: the library then stays not
 * started); 0 refused because the library is started already. A refused start still
 * empties the port table (ports stay open at the device; close them with
 * SERIALCLOSEPORT) and takes `showMonitor` as the new mode. */
int16_t SERIALSTARTUPHWND(int16_t showMonitor, uint16_t notifyWindow, uint16_t notifyMessage);

/* Starts the library and finds the client's DDE server by broadcasting WM_DDE_INITIATE for
 * `appName`/`topicName`; each arrival posts `commandText` (at most 31 characters; a longer
 * text is cut to 31) as a DDE EXECUTE in a shared block, freed when the server acknowledges
 * it. A window given to an earlier SERIALSTARTUPHWND is forgotten. 1 started, also when no
 * server answered (arrivals are then told to nobody); 0 refused because started already. */
int16_t SERIALSTARTUP(int16_t showMonitor, const char* appName, const char* topicName,
                      const char* commandText);

/* Closes every port in the table and destroys the main window, which ends the DDE
 * conversation. Works whether or not the library is started. Always 1. */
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

/* Sets how many bytes must wait before the client is told (0 or less: 1) for every slot
 * holding `handle` (-1: every closed slot); the arrival is told after 30 s whatever waits.
 * Always 1. */
int16_t SERIALNOTIFICATION(int16_t handle, int16_t threshold);

/* ---- Line errors ---------------------------------------------------------------------- */

int16_t SERIALERRORON(void);       /* count line errors: 1, or -1 when not started */
int16_t SERIALERROROFF(void);      /* clear them without counting: 1, or -1 */
/* The modal "Communication Errors" dialog with the counts (Zero sets them to 0): 1, also
 * when the dialog cannot be made; -1 when not started. */
int16_t SERIALDISPLAYERRORS(void);
int16_t DISPCOMMERRORS(uint16_t dialog, uint16_t message, uint16_t wParam, int32_t lParam);

/* ---- Sending and receiving ------------------------------------------------------------ */

/* Queues `length` bytes on the device `handle`, waiting after each accepted piece (up to
 * 5 s) for the transmit queue to empty, and returns how many were queued. A negative length
 * or a null buffer sends nothing (0). When a write queues nothing and the queue does not
 * empty within 5 s, the call ends with the count so far. Works whether or not the library
 * is started; 0 for a handle that is not open. */
int16_t SERIALSEND(int16_t handle, const void* buffer, int16_t length);

/* During a delivery: writes the delivering port's device handle as decimal text into
 * `portText` (at least 7 bytes; "-1" outside a delivery), reads up to `maxCount` waiting
 * bytes (compared unsigned) into `buffer` and returns their number, pausing 50 ms for more.
 * The first call that reads nothing returns 0 and ends the delivery; so does a null buffer
 * or a count of 0. */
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
 * -6 too many errors, no start, or (transmit) none of ten EOTs acknowledged.
 * The receiver answers a damaged block with NAK, counted as a retry and never written: one
 * cut short (not all its bytes within the 10 s wait), one whose number and complement
 * disagree or whose check fails, and one under the last block's number with other data.
 * Only a sound block out of sequence ends the receive with 0. */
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
