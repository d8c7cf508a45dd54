/** @file comm_routes.h
 * @brief Brisklane comm routes: where COM1..COM4 lead, named by a text.
 *
 * A route text is one of
 * @verbatim
 *   PATH                 a tty device or pseudo-terminal, such as /dev/ttyUSB0
 *   sim:echo[,record=PATH][,pull=MS]
 *                        a simulated line whose far end echoes every byte; with record,
 *                        every byte on the line and every change of DTR, RTS and break is
 *                        written to PATH with its time when the route is finished, one a
 *                        line: "MICROS sent|received HH", "MICROS dtr|rts|break high|low";
 *                        with pull, the cable is pulled MS ms after the port is opened
 *                        (the line is lost)
 *   sim:modem[,answer=TEXT|none][,delay=MS]
 *                        a simulated Hayes modem; a dial ends after MS milliseconds
 *                        (default 2000) with TEXT (default "CONNECT 9600"), or never with none
 *   sim:receiver[,check=crc|checksum][,save=PATH]
 *                        a simulated XMODEM receiver (CRC by default); with save, what it
 *                        took is written to PATH when the route is finished
 *   sim:sender,file=PATH[,cancel=N]
 *                        a simulated XMODEM sender of the file's bytes; with cancel, it
 *                        sends CAN CAN in place of block N. PATH is a regular file of at
 *                        most 16 MiB, read whole when the route is mapped: a folder, a
 *                        device (/dev/zero), a pipe or a larger file is refused then, with
 *                        the reason
 *   sim:sender,batch=PATH+PATH...[,cancel=N]
 *                        a simulated YMODEM sender of those files, each under its last
 *                        path part, in 1024-byte blocks; cancel counts the blocks of the
 *                        first file
 *   rfc2217://HOST:PORT  a serial port on a serial server, reached by Telnet with
 *                        COM-PORT-OPTION (RFC 2217): the line's settings, DTR, RTS, BREAK
 *                        and purges go to the server's port, its line errors and modem
 *                        lines come back; a setting the server does not confirm within 2 s
 *                        is refused
 *   telnet://HOST:PORT   a telnet port of a serial server without COM-PORT-OPTION: BINARY
 *                        and SUPPRESS-GO-AHEAD are negotiated and IAC is escaped both
 *                        ways; the settings are local (they succeed and change nothing on
 *                        the server), DTR, RTS and BREAK do nothing
 *   tcp://HOST:PORT      the bytes alone over a TCP connection; settings succeed and
 *                        change nothing
 * @endverbatim
 * HOST is a name or an address ([...] for IPv6). A network route connects when the port is
 * opened, for at most 5 s; a server that refuses, is unreachable or does not answer gives
 * IE_HARDWARE, and a connection the server closes or resets is a lost device (CE_IOE).
 * PORT is 1 to 65535. A server that breaks the Telnet protocol (10 000 option requests, a
 * subnegotiation past 64 KiB, 64 KiB of commands it does not take) loses the line, with
 * the reason in CommErrorText. Any text that does not begin with a known prefix ("sim:",
 * "rfc2217://", "telnet://", "tcp://") is a device path.
 *
 * Where the routes come from. When the platform starts under the real clock (a program
 * that never sets the platform up gets that at its first call), COMk takes the route named
 * by the environment variable BRISK_COMk, else /dev/ttyS(k-1). So a plain client of the
 * library runs on a simulated line with, for example, BRISK_COM1=sim:echo. A text in
 * BRISK_COMk that names no route, or a sim: peer that cannot be made, leaves the
 * port unopenable: OpenComm gives IE_HARDWARE and CommErrorText the reason. Under the
 * virtual clock every port starts as
 * a simulated line with nothing wired to it (tests wire it through sim.h).
 *
 * A port's route is read when the port is opened; an open port keeps its device until it
 * is closed. A sim: route makes its peer when it is mapped and wires it to the port when
 * the port is first opened, so what the peer says first (a receiver's invitation) reaches
 * the open port. Routes (and their peers) end when the platform
 * starts again or stops; a receiver's save is written then, at the program's exit, or
 * earlier by FinishCommRoute.
 *
 * Every function takes the port as 1..4 (COM1..COM4); an error text, when the caller gives
 * a buffer (`error` not NULL, `errorSize` above 0), is written there NUL-terminated and cut
 * to fit.
 */
#ifndef BRISKLANE_COMM_ROUTES_H
#define BRISKLANE_COMM_ROUTES_H

#include <stddef.h>

#include <brisklane/platform.h>

#ifdef __cplusplus
extern "C" {
#endif

/** TRUE when `route` names a route (its form only: a file named in it is not yet read), else
 * FALSE with the reason in `error`. Nothing changes. */
BRISK_API BRISK_BOOL CheckCommRoute(const char* route, char* error, size_t errorSize)
    BRISK_SYMBOL(CheckCommRoute);

/** Maps COM`port` onto the route `route` names: TRUE, or FALSE with the reason in `error` and the
 * port's route unchanged (a port outside 1..4, a text that names no route, a sim: peer that
 * cannot be made). The route the port had before is dropped unfinished: its peer is
 * unwired and a receiver's save is not written. */
BRISK_API BRISK_BOOL MapCommToRoute(int port, const char* route, char* error, size_t errorSize)
    BRISK_SYMBOL(MapCommToRoute);

/** The route text COM`port` is mapped by: a device path, a sim: text, or "" for a simulated
 * line that the program wires itself (and for a port outside 1..4). */
BRISK_API const char* CommRouteText(int port) BRISK_SYMBOL(CommRouteText);

/** Finishes COM`port`'s route at the end of a run: a sim:receiver with save=PATH writes what
 * it took. TRUE, or FALSE with the reason in `error`. A route is finished once; later calls
 * give TRUE. */
BRISK_API BRISK_BOOL FinishCommRoute(int port, char* error, size_t errorSize)
    BRISK_SYMBOL(FinishCommRoute);

#ifdef __cplusplus
}
#endif

#endif /* BRISKLANE_COMM_ROUTES_H */
