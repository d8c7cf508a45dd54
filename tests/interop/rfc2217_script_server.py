#!/usr/bin/env python3
"""A scripted RFC 2217 server on 127.0.0.1 for the tests of what ser2net cannot show.

Prints its port, takes one connection and, with "refuse", turns COM-PORT-OPTION down; with
"serve", takes it, answers each setting with the value asked for (except a rate of 1200,
answered 2400), and on the data byte L reports a framing error and a break
(NOTIFY-LINESTATE), on C CTS raised, on c CTS dropped (NOTIFY-MODEMSTATE). It ends when the
client closes.
"""
import sys

sys.dont_write_bytecode = True  # nothing of the import is left in the source tree
from telnet_server import (
    COM_PORT, DO, DONT, IAC, WILL,
    TelnetReader, accept_one, setting_answer, sub,
)


def main():
    mode = sys.argv[1]
    conn = accept_one()
    reader = TelnetReader()
    while True:
        chunk = conn.recv(4096)
        if not chunk:
            return
        out = bytearray()
        for event in reader.events(chunk):
            if event[0] == "data":
                if event[1] == ord("L"):
                    out += sub([106, 0x18])
                elif event[1] in (ord("C"), ord("c")):
                    out += sub([107, 0x11 if event[1] == ord("C") else 0x01])
            elif event[0] == "verb" and event[1:] == (WILL, COM_PORT):
                out += bytes([IAC, DONT if mode == "refuse" else DO, COM_PORT])
            elif event[0] == "sub":
                command, value = event[1][1], event[1][2:]
                if command == 1 and int.from_bytes(value, "big") == 1200:
                    value = (2400).to_bytes(4, "big")
                out += setting_answer(command, value)
        conn.sendall(out)


main()
