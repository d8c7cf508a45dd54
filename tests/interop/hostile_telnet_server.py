#!/usr/bin/env python3
"""A hostile Telnet server on 127.0.0.1 for the tests of a client's bounds.

Prints its port, takes one connection and floods it until the client goes, in one of these
modes:
  options-at-once   IAC DO for option after option, from the start, never negotiating;
  garbage-at-once   IAC NOP, IAC GA and half-made commands, from the start;
  options-after     negotiates COM-PORT-OPTION and answers every setting as asked, then,
                    from the client's first data byte on, floods IAC DO;
  endless-sb        the same negotiation, then one subnegotiation that never ends;
  data              the same negotiation, then data without end.
"""
import sys

sys.dont_write_bytecode = True  # nothing of the import is left in the source tree
from telnet_server import (
    COM_PORT, DO, GA, IAC, NOP, SB, SE, WILL,
    TelnetReader, accept_one, setting_answer,
)

FLOODS = {
    "options-at-once": b"".join(bytes([IAC, DO, n]) for n in range(256)) * 16,
    "garbage-at-once": bytes([IAC, NOP, IAC, GA, IAC, 7, IAC, SE, IAC]) * 4096,
    "options-after": b"".join(bytes([IAC, DO, n]) for n in range(256)) * 16,
    "endless-sb": bytes([7]) * 65536,
    "data": b"x" * 65536,
}


def negotiate(conn):
    """Serves the client's negotiation and settings until a data byte comes."""
    reader = TelnetReader()
    while True:
        chunk = conn.recv(4096)
        if not chunk:
            return False
        out, done = bytearray(), False
        for event in reader.events(chunk):
            if event[0] == "data":
                done = True
                break
            if event[0] == "verb" and event[1:] == (WILL, COM_PORT):
                out += bytes([IAC, DO, COM_PORT])
            elif event[0] == "sub":
                out += setting_answer(event[1][1], event[1][2:])
        conn.sendall(out)
        if done:
            return True


def main():
    mode = sys.argv[1]
    conn = accept_one()
    if not mode.endswith("at-once") and not negotiate(conn):
        return
    if mode == "endless-sb":
        conn.sendall(bytes([IAC, SB, COM_PORT]))
    try:
        while True:
            conn.sendall(FLOODS[mode])
    except OSError:
        pass


main()
