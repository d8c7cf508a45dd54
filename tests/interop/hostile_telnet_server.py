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
import socket
import sys

IAC, DONT, DO, WONT, WILL, SB, SE, NOP, GA = 255, 254, 253, 252, 251, 250, 240, 241, 249
COM_PORT = 44


def sub(payload):
    return bytes([IAC, SB, COM_PORT]) + bytes(payload).replace(b"\xff", b"\xff\xff") + bytes([IAC, SE])


FLOODS = {
    "options-at-once": b"".join(bytes([IAC, DO, n]) for n in range(256)) * 16,
    "garbage-at-once": bytes([IAC, NOP, IAC, GA, IAC, 7, IAC, SE, IAC]) * 4096,
    "options-after": b"".join(bytes([IAC, DO, n]) for n in range(256)) * 16,
    "endless-sb": bytes([7]) * 65536,
    "data": b"x" * 65536,
}


def negotiate(conn):
    """Serves the client's negotiation and settings until a data byte comes."""
    state, verb, payload = "data", 0, bytearray()
    while True:
        chunk = conn.recv(4096)
        if not chunk:
            return False
        out, done = bytearray(), False
        for b in chunk:
            if state == "data":
                if b != IAC:
                    done = True
                    break
                state = "iac"
            elif state == "iac":
                if b in (WILL, WONT, DO, DONT):
                    state, verb = "verb", b
                elif b == SB:
                    state, payload = "sb", bytearray()
                else:
                    state = "data"
            elif state == "verb":
                if verb == WILL and b == COM_PORT:
                    out += bytes([IAC, DO, COM_PORT])
                state = "data"
            elif state == "sb":
                if b == IAC:
                    state = "sbiac"
                else:
                    payload.append(b)
            elif state == "sbiac":
                state = "sb"
                if b == SE:
                    state = "data"
                    command, value = payload[1], payload[2:]
                    if 1 <= command <= 5:
                        out += sub([command + 100] + list(value))
                else:
                    payload.append(b)
        conn.sendall(out)
        if done:
            return True


def main():
    mode = sys.argv[1]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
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
