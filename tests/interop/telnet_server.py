"""What the scripted Telnet servers of the tests share: the protocol's bytes, one listening
connection on 127.0.0.1, and a reader of what the client sends."""
import socket

IAC, DONT, DO, WONT, WILL, SB, SE, NOP, GA = 255, 254, 253, 252, 251, 250, 240, 241, 249
COM_PORT = 44


def sub(payload):
    """IAC SB COM-PORT-OPTION payload IAC SE, IAC in the payload doubled."""
    return bytes([IAC, SB, COM_PORT]) + bytes(payload).replace(b"\xff", b"\xff\xff") + bytes([IAC, SE])


def setting_answer(command, value):
    """The answer to a client's SET-BAUDRATE to SET-CONTROL (1 to 5) with `value`, else none."""
    return sub([command + 100] + list(value)) if 1 <= command <= 5 else b""


def accept_one():
    """Listens on a free port of 127.0.0.1, prints the port and takes one connection."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    return conn


class TelnetReader:
    """The client's stream as events, across chunks: ("data", byte), ("verb", verb, option)
    for WILL, WONT, DO and DONT, and ("sub", payload) for a whole subnegotiation with IAC
    undoubled. Other commands are read past."""

    def __init__(self):
        self.state, self.verb, self.payload = "data", 0, bytearray()

    def events(self, chunk):
        for b in chunk:
            if self.state == "data":
                if b == IAC:
                    self.state = "iac"
                else:
                    yield ("data", b)
            elif self.state == "iac":
                if b in (WILL, WONT, DO, DONT):
                    self.state, self.verb = "verb", b
                elif b == SB:
                    self.state, self.payload = "sb", bytearray()
                else:
                    self.state = "data"
            elif self.state == "verb":
                self.state = "data"
                yield ("verb", self.verb, b)
            elif self.state == "sb":
                if b == IAC:
                    self.state = "sbiac"
                else:
                    self.payload.append(b)
            elif self.state == "sbiac":
                if b == SE:
                    self.state = "data"
                    yield ("sub", bytes(self.payload))
                else:
                    self.payload.append(b)
                    self.state = "sb"
