"""python3-xmodem at the far end of a byte stream (stdin and stdout, as socat's EXEC
gives them): `send FILE crc|checksum [1k]` or `recv FILE crc|checksum`; with `1k` the
sender is XMODEM1k, with 1024-byte blocks.

python3-xmodem as a sender always answers the letter C; for a checksum transfer the
invitations reach it only once they are NAKs, as for a sender that knows only checksums.
The exit status is 0 when the library's side reported success to python3-xmodem."""
import os
import select
import sys

from xmodem import XMODEM, XMODEM1k

NAK = b"\x15"


def main():
    action, path, mode = sys.argv[1:4]
    kind = XMODEM1k if sys.argv[4:5] == ["1k"] else XMODEM
    stdin, stdout = sys.stdin.fileno(), sys.stdout.fileno()
    started = False

    def getc(size, timeout=1):
        nonlocal started
        data = b""
        while len(data) < size:
            ready, _, _ = select.select([stdin], [], [], timeout)
            if not ready:
                return None
            chunk = os.read(stdin, size - len(data))
            if not chunk:
                return None
            if action == "send" and mode == "checksum" and not started:
                if chunk != NAK:
                    continue  # deaf to the letter C
                started = True
            data += chunk
        return data

    def putc(data, timeout=1):
        os.write(stdout, data)
        return len(data)

    modem = kind(getc, putc)
    if action == "send":
        with open(path, "rb") as stream:
            ok = modem.send(stream, retry=16, timeout=10, quiet=True)
    else:
        with open(path, "wb") as stream:
            ok = modem.recv(stream, crc_mode=1 if mode == "crc" else 0, retry=16, timeout=10,
                            quiet=1) is not None
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
