"""The program of a reference terminal: writes what comes on a FIFO to its
terminal as it stands (no newline translation), and after each piece asks
the terminal where its cursor is, so that the answer tells the terminal has
drawn the piece; then writes "." to the second FIFO (with --reply, the
answer and then ".", for a terminal whose cursor cannot be read otherwise).

Each piece comes as a 4-byte big-endian length and that many bytes.
Usage: feeder.py REQUESTS DONE [--reply]
"""

import os
import sys
import tty


def read_exactly(stream, size):
    data = b""
    while len(data) < size:
        chunk = stream.read(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def main():
    tty.setraw(0)
    requests = open(sys.argv[1], "rb", buffering=0)
    done = open(sys.argv[2], "wb", buffering=0)
    while True:
        header = read_exactly(requests, 4)
        if header is None:
            return
        data = read_exactly(requests, int.from_bytes(header, "big"))
        os.write(1, data + b"\x1b[6n")
        reply = b""
        while not reply.endswith(b"R"):
            chunk = os.read(0, 64)
            if not chunk:
                return
            reply += chunk
        done.write((reply if sys.argv[3:] == ["--reply"] else b"") + b".")


if __name__ == "__main__":
    main()
