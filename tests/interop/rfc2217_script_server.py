#!/usr/bin/env python3
"""A scripted RFC 2217 server on 127.0.0.1 for the tests of what ser2net cannot show.

Prints its port, takes one connection and, with "refuse", turns COM-PORT-OPTION down; with
"serve", takes it, answers each setting with the value asked for (except a rate of 1200,
answered 2400), and on the data byte L reports a framing error and a break
(NOTIFY-LINESTATE), on C CTS raised, on c CTS dropped (NOTIFY-MODEMSTATE). It ends when the
client closes.
"""
import socket
import sys

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
COM_PORT = 44


def sub(payload):
    return bytes([IAC, SB, COM_PORT]) + bytes(payload).replace(b"\xff", b"\xff\xff") + bytes([IAC, SE])


def main():
    mode = sys.argv[1]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    state, verb, payload = "data", 0, bytearray()
    while True:
        chunk = conn.recv(4096)
        if not chunk:
            return
        out = bytearray()
        for b in chunk:
            if state == "data":
                if b == IAC:
                    state = "iac"
                elif b == ord("L"):
                    out += sub([106, 0x18])
                elif b in (ord("C"), ord("c")):
                    out += sub([107, 0x11 if b == ord("C") else 0x01])
            elif state == "iac":
                if b in (WILL, WONT, DO, DONT):
                    state, verb = "verb", b
                elif b == SB:
                    state, payload = "sb", bytearray()
                else:
                    state = "data"
            elif state == "verb":
                if verb == WILL and b == COM_PORT:
                    out += bytes([IAC, DONT if mode == "refuse" else DO, COM_PORT])
                state = "data"
            elif state == "sb":
                if b == IAC:
                    state = "sbiac"
                else:
                    payload.append(b)
            elif state == "sbiac":
                if b == SE:
                    state = "data"
                    command, value = payload[1], payload[2:]
                    if command == 1 and int.from_bytes(value, "big") == 1200:
                        value = (2400).to_bytes(4, "big")
                    if 1 <= command <= 5:
                        out += sub([command + 100] + list(value))
                else:
                    payload.append(b)
                    state = "sb"
        conn.sendall(out)


main()
