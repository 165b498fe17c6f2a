"""The program that Konsole runs for the konsole driver: it runs the tested
program on a pseudo-terminal of its own and passes everything between the
two unchanged, and takes requests from the driver on a Unix socket, one a
line:

    send HEX    the bytes given to the program as if typed; answers "ok"
    cursor      asks Konsole where its cursor is (CSI 6 n) and answers
                "ROW COLUMN" (from 1) once Konsole has answered, which also
                tells that Konsole has drawn all the program wrote before
    size        answers "COLUMNS ROWS", the size Konsole gives this pty

Konsole's answers to cursor-position requests come back in the order of
the requests: those to the program's own go to the program, those to the
driver's to the driver. When Konsole resizes this pty, the program's is
given the same size (and the program SIGWINCH).

Usage: konsole_relay.py SOCKET ENVIRONMENT_FILE COMMAND...
ENVIRONMENT_FILE holds the program's environment as JSON; Konsole's own
KONSOLE_* variables are added to it.
"""

import fcntl
import json
import os
import re
import select
import signal
import socket
import struct
import subprocess
import sys
import termios
import tty

REQUEST = b"\x1b[6n"
ANSWER = re.compile(rb"\x1b\[(\d+);(\d+)R")
# What may yet become an answer, at the end of what Konsole sent.
ANSWER_START = re.compile(rb"\x1b(\[(\d+(;\d*)?)?)?$")


def window_size(fd):
    return fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8)


def become_session_leader():
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def write_all(fd, data):
    view = memoryview(data)
    while view:
        try:
            view = view[os.write(fd, view):]
        except BlockingIOError:
            select.select([], [fd], [], 1)


class Relay:
    def __init__(self, socket_path, environment, command):
        tty.setraw(0)
        self.master, slave = os.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, window_size(0))
        environment = dict(environment)
        environment.update((name, value) for name, value in os.environ.items()
                           if name.startswith("KONSOLE_"))
        self.program = subprocess.Popen(
            command, stdin=slave, stdout=slave, stderr=slave, env=environment,
            start_new_session=True, preexec_fn=become_session_leader, close_fds=True)
        os.close(slave)
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(socket_path)
        self.server.listen(1)
        self.client = None
        self.requests = b""
        # Who asked each request not yet answered: "program" or "driver".
        self.waiting = []
        self.from_konsole = b""
        self.program_tail = b""
        self.program_open = True
        self.resized_read, resized_write = os.pipe()
        os.set_blocking(resized_write, False)
        signal.set_wakeup_fd(resized_write)
        signal.signal(signal.SIGWINCH, lambda *_: None)

    def run(self):
        while True:
            readable = [0, self.server, self.resized_read]
            if self.program_open:
                readable.append(self.master)
            if self.client:
                readable.append(self.client)
            try:
                ready, _, _ = select.select(readable, [], [])
            except InterruptedError:
                continue
            if self.resized_read in ready:
                os.read(self.resized_read, 64)
                fcntl.ioctl(self.master, termios.TIOCSWINSZ, window_size(0))
            if self.master in ready:
                self.from_program()
            if 0 in ready and not self.from_terminal():
                return
            if self.server in ready:
                if self.client:
                    self.client.close()
                self.client, _ = self.server.accept()
                self.requests = b""
            if self.client and self.client in ready:
                self.from_driver()

    def from_program(self):
        try:
            data = os.read(self.master, 65536)
        except OSError:
            data = b""
        if not data:
            self.program_open = False
            return
        # The program's own requests, also one cut between two reads.
        seen = self.program_tail + data
        self.waiting += ["program"] * seen.count(REQUEST)
        self.program_tail = b"" if seen.endswith(REQUEST) else seen[-(len(REQUEST) - 1):]
        write_all(1, data)

    def from_terminal(self):
        data = os.read(0, 65536)
        if not data:
            return False
        self.from_konsole += data
        passed = b""
        while self.waiting:
            answer = ANSWER.search(self.from_konsole)
            if not answer:
                break
            passed += self.from_konsole[:answer.start()]
            self.from_konsole = self.from_konsole[answer.end():]
            if self.waiting.pop(0) == "program":
                passed += answer.group(0)
            else:
                self.answer(b"%s %s" % (answer.group(1), answer.group(2)))
        # Keep back only what may begin an answer someone waits for.
        held = ANSWER_START.search(self.from_konsole) if self.waiting else None
        cut = held.start() if held else len(self.from_konsole)
        passed += self.from_konsole[:cut]
        self.from_konsole = self.from_konsole[cut:]
        if passed and self.program_open:
            write_all(self.master, passed)
        return True

    def from_driver(self):
        data = self.client.recv(65536)
        if not data:
            self.client.close()
            self.client = None
            return
        self.requests += data
        while b"\n" in self.requests:
            line, self.requests = self.requests.split(b"\n", 1)
            words = line.split()
            if words[:1] == [b"send"] and self.program_open:
                write_all(self.master, bytes.fromhex(words[1].decode()))
                self.answer(b"ok")
            elif words == [b"cursor"]:
                self.waiting.append("driver")
                write_all(1, REQUEST)
            elif words == [b"size"]:
                rows, columns = struct.unpack("HHHH", window_size(0))[:2]
                self.answer(b"%d %d" % (columns, rows))
            else:
                self.answer(b"error " + line)

    def answer(self, text):
        if self.client:
            self.client.sendall(text + b"\n")


def main():
    socket_path, environment_file = sys.argv[1:3]
    with open(environment_file) as file:
        environment = json.load(file)
    relay = Relay(socket_path, environment, sys.argv[3:])
    # Ended with Konsole (which hangs up), the relay ends the program.
    signal.signal(signal.SIGHUP, lambda *_: sys.exit(0))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        relay.run()
    finally:
        try:
            os.killpg(relay.program.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


if __name__ == "__main__":
    main()
