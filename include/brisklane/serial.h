/** @file serial.h
 * @brief Brisklane: serial communications on COM1..COM4 for client programs.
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
 *   - Every timed wait measures the time elapsed since it began, so a wait that begins just
 *     below the 32-bit wrap of the tick count lasts its whole time (a deadline computed as
 *     start + limit would wrap and end it at once).
 *
 * The C interface is plain C: fixed-width integers, no exceptions cross it.
 */
#ifndef BRISKLANE_SERIAL_H
#define BRISKLANE_SERIAL_H

#include <brisklane/export.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Start-up and shutdown ------------------------------------------------------------ */

/** Starts the library, telling arrivals by a window message.
 * Arrivals are told by sending `notifyMessage` to `notifyWindow` (wParam the device handle,
 * lParam low word the count of waiting bytes, high word 0).
 * @param showMonitor   nonzero: show the main window with the traffic monitor, and report
 *                      failures in message boxes
 * @param notifyWindow  the window told of arrivals (0: nobody is told)
 * @param notifyMessage the message it is sent
 * @return 1 started (also when the main window could not be made: the library then stays
 *         not started); 0 refused because the library is started already.
 * @note A refused start still empties the port table (ports stay open at the device; close
 *       them with SERIALCLOSEPORT) and takes `showMonitor` as the new mode. */
BRISK_API int16_t SERIALSTARTUPHWND(int16_t showMonitor, uint16_t notifyWindow,
                                    uint16_t notifyMessage);

/** Starts the library, telling arrivals by DDE EXECUTE.
 * Finds the client's DDE server by broadcasting WM_DDE_INITIATE for `appName`/`topicName`;
 * the server answers with WM_DDE_ACK before the broadcast returns. Each arrival then posts
 * `commandText` as a WM_DDE_EXECUTE in a shared block (lParam high word), which the server
 * executes (reading with SERIALRECEIVE) and hands back with its WM_DDE_ACK.
 * @param showMonitor nonzero: monitor mode, as for SERIALSTARTUPHWND
 * @param appName     the DDE application name (a null text counts as empty)
 * @param topicName   the DDE topic name
 * @param commandText the command posted for each arrival: at most 31 characters; a longer
 *                    text is cut to 31
 * @return 1 started, also when no server answered (arrivals are then told to nobody);
 *         0 refused because started already.
 * @note A window given to an earlier SERIALSTARTUPHWND is forgotten, so an arrival message
 *       never reaches a window of an earlier run.
 * @note Every EXECUTE block is kept until the server's WM_DDE_ACK names it (only blocks the
 *       library posted are freed that way); the rest are freed when the conversation ends.
 *       A block that cannot be locked is freed and reported like a failed allocation
 *       ("Not enough memory for shared DDE!"). The library's own two atoms are deleted
 *       once the broadcast was answered. A new conversation answers a partner's
 *       WM_DDE_TERMINATE even when the conversation before ended the same way. */
BRISK_API int16_t SERIALSTARTUP(int16_t showMonitor, const char* appName, const char* topicName,
                                const char* commandText);

/** Closes every port in the table and destroys the main window, which ends the DDE
 * conversation. An EXECUTE block the partner has not yet acknowledged stays the partner's
 * (its EXECUTE may still wait in its queue); the next start-up, or WEP, frees it. Works
 * whether or not the library is started.
 * @return always 1 */
BRISK_API int16_t SERIALSHUTDOWN(void);

/** The library's unload entry; closes nothing (call SERIALSHUTDOWN first). It frees the
 * DDE EXECUTE blocks that the last partner never acknowledged.
 * @param reason ignored
 * @return always 1 */
BRISK_API int16_t WEP(int16_t reason);

/** The window procedure of the library's main window (class "Kwtalker"): the 10 ms timer
 * that polls for arrivals, the DDE answers, the monitor list; the function keys are refused
 * ("Quit via DLL functions. Not function keys").
 * @note A double-click command for the monitor list asks "Confirm resetting the listbox"
 *       only when the list exists. */
BRISK_API int32_t MAINWNDPROC(uint16_t window, uint16_t message, uint16_t wParam, int32_t lParam);

/* ---- Ports ---------------------------------------------------------------------------- */

/** Opens a port and sets its line.
 * Where COMk leads (a tty device, a pseudo-terminal or a simulated line) is its route:
 * BRISK_COMk in the environment, see comm_routes.h.
 * @param port          1..4 for COM1..COM4
 * @param inQueue       receive queue size in bytes (0 or less: 4096)
 * @param outQueue      transmit queue size in bytes (0 or less: 4096)
 * @param baud          the rate in bits per second
 * @param dataBits      data bits; the mode text says 7 or 8, the line gets `dataBits` itself
 * @param stopCode      1 one, 2 one and a half, 3 two stop bits
 * @param parityText    parity letter: E M N O S (upper case)
 * @param handshakeText handshake letter: H RTS/CTS, X XON/XOFF, D DTR/DSR (either case);
 *                      anything else: none
 * @return the device handle (0 or more); the negative open code of comm.h (IE_OPEN,
 *         IE_HARDWARE, IE_NOACCESS, ...) when the port could not be opened; -1 when not
 *         started or when the port was opened but its line could not be set (for example
 *         a rate the DCB's BaudRate field cannot carry, such as 100000).
 * @note A port whose line could not be set stays open, at its earlier settings, in its
 *       slot: arrival polling looks at it, the send and receive calls can use it, and every
 *       further SERIALOPENPORT of it gives the open code IE_OPEN (-2) until it is closed.
 *       Its device handle is its number less one (COMk has the handle k - 1), so
 *       SERIALCLOSEPORT(port - 1) closes it, as SERIALSHUTDOWN does; a new SERIALOPENPORT
 *       can then try other settings.
 * @note The line is set with fNull on: the driver drops every received NUL byte, so
 *       neither SERIALRECEIVE nor a ReadComm of the handle sees one. A client that needs
 *       every byte (a terminal, a binary protocol of its own) clears it after the open:
 *       GetCommState(handle, &dcb), dcb.fNull = 0, SetCommState(&dcb). The library's own
 *       transfers put the line back as they found it, so the choice stays. */
BRISK_API int16_t SERIALOPENPORT(int16_t port, int16_t inQueue, int16_t outQueue, int32_t baud,
                                 int16_t dataBits, int16_t stopCode, const char* parityText,
                                 const char* handshakeText);

/** Closes the device and frees the slot that holds it. Works whether or not the library is
 * started.
 * @param handle a device handle from SERIALOPENPORT
 * @return 0 closed; -1 the close failed */
BRISK_API int16_t SERIALCLOSEPORT(int16_t handle);

/** Sets how many bytes must wait before the client is told of an arrival; the arrival is
 * told after 30 s whatever waits.
 * @param handle    every slot holding this handle (-1: every closed slot)
 * @param threshold bytes (0 or less: 1)
 * @return always 1 */
BRISK_API int16_t SERIALNOTIFICATION(int16_t handle, int16_t threshold);

/* ---- Line errors ---------------------------------------------------------------------- */

/** Counts line errors from now on (the counts wrap from 32767 to -32768).
 * @return 1, or -1 when not started */
BRISK_API int16_t SERIALERRORON(void);
/** Clears line errors without counting them.
 * @return 1, or -1 when not started */
BRISK_API int16_t SERIALERROROFF(void);
/** The modal "Communication Errors" dialog with the counts (Zero sets them to 0).
 * @return 1, also when the dialog cannot be made; -1 when not started */
BRISK_API int16_t SERIALDISPLAYERRORS(void);
/** The dialog procedure of the error dialog (template "ERROR_COUNT"). */
BRISK_API int16_t DISPCOMMERRORS(uint16_t dialog, uint16_t message, uint16_t wParam,
                                 int32_t lParam);

/* ---- Sending and receiving ------------------------------------------------------------ */

/** Sends bytes, waiting after each accepted piece for the transmit queue to empty (pumping
 * messages). Works whether or not the library is started.
 * @param handle a device handle from SERIALOPENPORT
 * @param buffer the bytes
 * @param length how many
 * @return how many were queued; 0 for a handle that is not open.
 * @note A negative length or a null buffer sends nothing: one write of 0 bytes, result 0.
 * @note A send to a stalled line is bounded: when a write queues nothing, one wait of up to
 *       5 s lets the queue drain; if the next write queues nothing too, the call ends with
 *       the count so far. */
BRISK_API int16_t SERIALSEND(int16_t handle, const void* buffer, int16_t length);

/** Reads the bytes of a delivery, in the handler of an arrival (a DDE EXECUTE or the
 * arrival message). Call it until it returns 0.
 * @param portText at least 7 bytes: the delivering port's device handle as decimal text
 *                 ("-1" outside a delivery)
 * @param buffer   where the bytes go
 * @param maxCount at most this many (compared unsigned)
 * @return the number of bytes read, after a pause of 50 ms for more; the first call that
 *         reads nothing returns 0 and ends the delivery.
 * @note A null buffer or a count of 0 moves nothing and ends the delivery too. */
BRISK_API int16_t SERIALRECEIVE(char* portText, void* buffer, int16_t maxCount);
/** SERIALRECEIVE without the port text, for a client told by window message (wParam of
 * the arrival message is the device handle). */
BRISK_API int16_t SERIALRECEIVEHWND(void* buffer, int16_t maxCount);

/* ---- Modem ---------------------------------------------------------------------------- */

/** Dials a Hayes modem: probes it with "AT", sends `dialText` and a carriage return, and
 * waits up to 90 s in the "Dialing Number..." dialog, counting down. Cancel asks "Do you
 * want to interrupt the system?".
 * @param handle   the modem's device handle
 * @param dialText the whole dial command, e.g. "ATDT5551234": at most 31 characters; a
 *                 longer text is cut to 31
 * @return 1 connected; 0 no modem ("A Modem could not be found!" in monitor mode), another
 *         answer, time-out or stopped by the user; -1 not started, a dial running, or no
 *         dialog.
 * @note A dial ends once: a connection made while the Cancel question is up (answered No)
 *       still gives 1, and the line is hung up at most once. */
BRISK_API int16_t SERIALDIAL(int16_t handle, const char* dialText);
/** The dialog procedure of the dialing dialog (template "DIALING_DIALOG"). */
BRISK_API int16_t DISPLAYDIALDLG(uint16_t dialog, uint16_t message, uint16_t wParam,
                                 int32_t lParam);

/** The last recognised modem answer.
 * @param text at least 31 bytes; the answer is copied there
 * @return its length; 0 when none since start-up, and for a null `text`; -1 when not
 *         started */
BRISK_API int16_t SERIALGETMODEMRESPONE(char* text);

/** Hangs up: drops DTR for 200 ms (the call lasts 250 ms).
 * @return 1, or -1 when not started */
BRISK_API int16_t SERIALMODEMHANGUP(int16_t handle);

/* ---- XMODEM --------------------------------------------------------------------------- */

/* Results of both transfers: 1 done; 0 (receive) block out of sequence; -1 not started or
 * no dialog; -2 a transfer is running; -3 file error; -4 cancelled; -5 the peer cancelled;
 * -6 too many errors, no start, (transmit) none of ten EOTs acknowledged, or the device
 * was lost (CE_IOE, see comm.h): a transfer ends at once when it finds its device lost.
 * During a transfer the line is 8N1 without XON/XOFF, under the modeless "XMODEM" progress
 * dialog; its line state is restored afterwards, once the transmit queue has drained. The
 * extended transfer (1K blocks, YMODEM, prompt answers) is in <brisklane/transfer.h>. */

/** Sends a file with XMODEM; the receiver chooses checksum (NAK) or CRC (C).
 * @param handle the device handle
 * @param path   the file
 * @return 1 done (the last EOT acknowledged, or met with silence); -1 not started or no
 *         dialog; -2 a transfer is running; -3 the file cannot be opened, read or sought
 *         (CAN CAN is sent: a truncated file is never reported as sent); -4 cancelled; -5 the
 *         peer cancelled; -6 no invitation within 60 s, too many tries, or none of ten EOTs
 *         taken.
 * @note A block answered with anything but ACK, NAK or CAN, or not answered, is sent again
 *       from the same place under the same number and counts as a try.
 * @note EOT is sent up to ten times in all: again on any answer but ACK or silence, since
 *       some receivers answer an early EOT with C. */
BRISK_API int16_t SERIALXMODEMTRANSMIT(int16_t handle, const char* path);
/** Receives a file with XMODEM, inviting with C (CRC) first, then NAK (checksum). The file
 * keeps the fill bytes of the last block.
 * @param handle the device handle
 * @param path   the file, created or emptied
 * @return 1 done; 0 a block out of sequence (CAN CAN is sent); -1 not started or no dialog;
 *         -2 a transfer is running; -3 the file cannot be created, sought or written (CAN
 *         CAN is sent); -4 cancelled; -5 the peer cancelled; -6 no start or too many errors.
 * @note A block is taken whole, its check bytes included (131 bytes with a checksum, 132
 *       with CRC), before it is judged. A damaged block is answered with NAK, counted as a
 *       retry and never written: one cut short (not all its bytes within the 10 s wait),
 *       one whose number and complement disagree or whose check fails, and one under the
 *       last block's number with other data. Only a sound block out of sequence ends the
 *       receive with 0.
 * @note A first block numbered 0 is out of sequence (result 0), not a block to write.
 * @note Two EOTs in a row in answer to the invitations mean an empty file (ACKed, result
 *       1), as senders send an empty file; a single EOT is taken as noise. */
BRISK_API int16_t SERIALXMODEMRECEIVE(int16_t handle, const char* path);
/** Cancels the running transfer at its next check; for a client's message handler during a
 * transfer's waits. The progress dialog's Cancel button does the same.
 * @return 1, or -1 when not started */
BRISK_API int16_t SERIALCANCELTRANSFER(void);
/** The dialog procedure of the progress dialog (template "XMODEM"). */
BRISK_API int16_t XMODEMDLGPROC(uint16_t dialog, uint16_t message, uint16_t wParam, int32_t lParam);

/* ---- I/O ports ------------------------------------------------------------------------ */

/** Reads one byte at an I/O port address. Only ports named by the environment variable
 * BRISK_IOPORTS (such as "0x3f8-0x3ff,0x2f8") or by BriskNameIoPorts reach the hardware,
 * and only under the real clock: each named range is granted with ioperm alone (never iopl),
 * else reached through /dev/port, and a refused access reads 0xFF. Every other port is the
 * simulated I/O space (0xFF until written); in monitor mode the first access it answers
 * under the real clock adds a monitor line saying so.
 * @param ioAddress the address
 * @param text      at least 2 bytes: the byte as a one-character text
 * @return 0..255 */
BRISK_API int16_t SERIALLOWLEVELREAD(int16_t ioAddress, char* text);
/** Writes the first byte of `text` (0 for an empty text) to an I/O port address: a named
 * real port as SERIALLOWLEVELREAD says (a refused access writes nothing), any other port the
 * simulated I/O space.
 * @return always 1 */
BRISK_API int16_t SERIALLOWLEVELWRITE(int16_t ioAddress, const char* text);

#ifdef __cplusplus
}
#endif

#endif /* BRISKLANE_SERIAL_H */
