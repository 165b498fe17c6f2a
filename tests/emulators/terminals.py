"""What every emulator driver shares: a program on a pseudo-terminal of its
own, a snapshot of what a terminal shows, polling with a deadline, and how a
test says that it was skipped.

A driver gives one small interface:

    start(command, environment, columns, rows, directory)
    send(data)                      bytes typed at the terminal
    screen() -> Snapshot            history and screen, and the cursor
    resize(columns, rows)
    wait_until(predicate, seconds)  polls screen() until predicate holds
    ended() -> exit status or None
    stop()

and, for the oracle of the tests, reference(columns, rows) gives a fresh
terminal of the same emulator that only shows what is written to it
(show(data) -> Snapshot).

HostedDriver is that interface for a terminal that is an object of the
driver's own; FeederReference is a reference terminal whose program is
feeder.py, in such an object.
"""

import dataclasses
import errno
import fcntl
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

# CTest's SKIP_RETURN_CODE for these tests.
SKIPPED = 77


class Skip(Exception):
    """The emulator (or something it needs) is not installed here."""


def skip_or_fail(reason):
    """Ends the test as skipped, or as failed under CI, where the test
    command has installed everything the tests need."""
    if os.environ.get("CI") == "true":
        print(f"FAILED: {reason} (under CI every emulator must be there)", file=sys.stderr)
        sys.exit(1)
    print(f"SKIPPED: {reason}")
    sys.exit(SKIPPED)


@dataclasses.dataclass
class Snapshot:
    """What a terminal shows: `lines` are the rows that scrolled off the top
    followed by the rows of the screen, each as text without trailing blanks
    (a wide character once); `top` is the index of the screen's first row in
    `lines`; the cursor is at column `x` of line `y` (an index into `lines`).
    """

    lines: list
    top: int
    x: int
    y: int

    @property
    def rows(self):
        return self.lines[self.top:]

    def show(self):
        numbered = [f"{i - self.top:>4}|{line}" for i, line in enumerate(self.lines)]
        return "\n".join(numbered) + f"\n     cursor: column {self.x}, row {self.y - self.top}"


def trimmed(lines):
    """`lines` without the empty ones at the end."""
    lines = list(lines)
    while lines and not lines[-1]:
        lines.pop()
    return lines


def run_under_x():
    """Runs this script again under xvfb-run (a private X server) unless a
    display is there already."""
    if os.environ.get("DISPLAY"):
        return
    if not shutil.which("xvfb-run") or not shutil.which("Xvfb"):
        skip_or_fail("xvfb-run is not installed (Debian packages xvfb, xauth)")
    os.execvp("xvfb-run", ["xvfb-run", "--auto-servernum", "--server-args=-screen 0 1600x1200x24",
                           sys.executable] + sys.argv)


class TimedOut(AssertionError):
    pass


def wait_until(probe, ready, seconds, what, pump=None):
    """Calls `probe` until `ready` holds of what it gives, and returns that;
    raises TimedOut, showing the last value, when `seconds` pass first.
    `pump`, when given, runs between tries (an event loop's turn)."""
    deadline = time.monotonic() + seconds
    delay = 0.002
    while True:
        value = probe()
        if ready(value):
            return value
        if time.monotonic() > deadline:
            shown = value.show() if hasattr(value, "show") else repr(value)
            raise TimedOut(f"waited {seconds} s for {what}; last seen:\n{shown}")
        if pump:
            pump(delay)
        else:
            time.sleep(delay)
        delay = min(delay * 2, 0.05)


def set_window_size(fd, columns, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def _become_terminal_session_leader():
    # Runs in the child between fork and exec: stdin is the pty's slave.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class PtyProcess:
    """A program on a pseudo-terminal that this process owns: a session of
    its own with the slave as its controlling terminal and as its standard
    input, output and error. `master` is the other end."""

    def __init__(self, command, environment, columns, rows, directory=None):
        self.master, slave = os.openpty()
        set_window_size(self.master, columns, rows)
        try:
            self.process = subprocess.Popen(
                command, stdin=slave, stdout=slave, stderr=slave, env=environment,
                cwd=directory, start_new_session=True,
                preexec_fn=_become_terminal_session_leader, close_fds=True)
        finally:
            os.close(slave)
        self._status = None

    def write(self, data):
        view = memoryview(data)
        while view:
            try:
                written = os.write(self.master, view)
            except InterruptedError:
                continue
            except BlockingIOError:
                select.select([], [self.master], [], 1)
                continue
            view = view[written:]

    def read(self, timeout):
        """What the program wrote, b"" when nothing came within `timeout`
        seconds, None once the slave is closed and everything is read."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return b""
        try:
            return os.read(self.master, 65536)
        except OSError as error:
            if error.errno == errno.EIO:  # Linux: no slave left open
                return None
            raise

    def resize(self, columns, rows):
        # The kernel sends SIGWINCH to the terminal's foreground process group.
        set_window_size(self.master, columns, rows)

    def ended(self):
        if self._status is None:
            status = self.process.poll()
            if status is not None:
                self._status = 128 - status if status < 0 else status
        return self._status

    def stop(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.process.wait()
        try:
            os.close(self.master)
        except OSError:
            pass


class Pump(threading.Thread):
    """Copies what a PtyProcess writes to `sink` (a function of bytes) until
    the program's end has been read; keeps all of it in `received`."""

    def __init__(self, pty_process, sink):
        super().__init__(daemon=True)
        self.pty_process = pty_process
        self.sink = sink
        self.received = bytearray()
        self.lock = threading.Lock()
        self.finished = threading.Event()

    def run(self):
        try:
            while True:
                try:
                    data = self.pty_process.read(0.2)
                except OSError:
                    break
                if data is None:
                    break
                if data:
                    with self.lock:
                        self.received += data
                    self.sink(data)
        finally:
            self.finished.set()

    def output(self):
        with self.lock:
            return bytes(self.received)


class ExitStatusFile:
    """A program run under a shell that writes its exit status to a file
    in `scratch` and then stays, so that the terminal it ran in (and its
    last screen) stays until the terminal itself is ended."""

    def __init__(self, scratch):
        self.path = os.path.join(scratch, "status")

    def wrap(self, command, environment):
        """The command and environment to start in the terminal instead."""
        wrapper = ["/bin/sh", "-c",
                   '"$@"; echo $? > "$CCOMMIT_STATUS_FILE"; exec sleep 100000', "sh"] + command
        return wrapper, dict(environment, CCOMMIT_STATUS_FILE=self.path)

    def status(self):
        """The program's exit status, None while it runs."""
        try:
            with open(self.path) as status:
                text = status.read().strip()
        except FileNotFoundError:
            return None
        return int(text) if text else None


class HostedDriver:
    """What the drivers share whose terminal is an object of their own (a
    tmux server, an nvim) with send(data), snapshot(), resize(columns,
    rows) and close(). A driver names itself (name, term()) and says how to
    open that object and a reference terminal: by default an instance of its
    class `Host`, opened as Host(scratch, command, environment, columns,
    rows, directory), and of its class `Reference`, opened as
    Reference(scratch, columns, rows); a driver whose objects need more
    overrides open_host and open_reference."""

    scratch_prefix = "ccommit-terminal-"
    Host = Reference = None

    def __init__(self, configuration):
        self.configuration = configuration
        self.scratch = tempfile.mkdtemp(prefix=self.scratch_prefix)
        self.host = None
        self.exit_status = ExitStatusFile(self.scratch)
        self.references = []

    def start(self, command, environment, columns, rows, directory=None):
        # The shell that runs the program keeps the terminal (its last
        # screen readable) until the driver stops.
        wrapper, environment = self.exit_status.wrap(command, environment)
        self.host = self.open_host(wrapper, environment, columns, rows, directory)

    def open_host(self, command, environment, columns, rows, directory):
        return self.Host(self.scratch, command, environment, columns, rows, directory)

    def open_reference(self, columns, rows):
        return self.Reference(self.scratch, columns, rows)

    def send(self, data):
        self.host.send(data)

    def screen(self):
        return self.host.snapshot()

    def resize(self, columns, rows):
        self.host.resize(columns, rows)

    def wait_until(self, ready, seconds, what):
        return wait_until(self.screen, ready, seconds, what)

    def ended(self):
        return self.exit_status.status()

    def reference(self, columns, rows):
        reference = self.open_reference(columns, rows)
        self.references.append(reference)
        return reference

    def close_terminals(self):
        """Closes the reference terminals and the host (a driver whose
        terminals share something more closes that after them)."""
        for reference in self.references:
            reference.close()
        self.references = []
        if self.host:
            self.host.close()
            self.host = None

    def stop(self):
        self.close_terminals()
        shutil.rmtree(self.scratch, ignore_errors=True)


FEEDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "feeder.py")


def plain_environment(home):
    """The environment of a program that only a test runs: UTF-8, no
    more than PATH from here."""
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8", "HOME": home}


class Feeder:
    """This end of feeder.py, the program of a reference terminal, over two
    FIFOs made in a folder of their own below `scratch`: `command` runs it
    (with --reply when `reply`); open() once the terminal runs it."""

    def __init__(self, scratch, reply=False):
        self.folder = tempfile.mkdtemp(dir=scratch, prefix="feeder-")
        self.requests = os.path.join(self.folder, "requests")
        self.done = os.path.join(self.folder, "done")
        os.mkfifo(self.requests)
        os.mkfifo(self.done)
        self.command = ["/usr/bin/python3", FEEDER, self.requests, self.done]
        if reply:
            self.command.append("--reply")
        self.to_feeder = self.from_feeder = None

    def open(self):
        self.to_feeder = open(self.requests, "wb", buffering=0)
        self.from_feeder = open(self.done, "rb", buffering=0)

    def feed(self, data):
        """Has the terminal draw `data`; returns once it has, with the
        terminal's answer to the cursor-position request (with --reply;
        b"" otherwise)."""
        self.to_feeder.write(len(data).to_bytes(4, "big") + data)
        reply = b""
        while not reply.endswith(b"."):
            byte = self.from_feeder.read(1)
            if not byte:
                raise RuntimeError("the reference terminal's feeder ended")
            reply += byte
        return reply[:-1]

    def close(self):
        for fifo in (self.to_feeder, self.from_feeder):
            if fifo:
                fifo.close()
        self.to_feeder = self.from_feeder = None


class FeederReference:
    """A reference terminal whose program is feeder.py, in a host of a
    driver's own (with snapshot(), resize(columns, rows) and close()): an
    instance of `Host`, opened as Host(folder, command, environment,
    columns, rows, folder), or what open_host gives.

    show() resets the terminal and then calls cleared() to forget what the
    reset leaves (history), or, where nothing can (`renew`), opens a new
    host each time. snapshot(reply) reads the host once the feeder has had
    the terminal draw what it was given (`reply` is its answer with
    `reply_cursor`)."""

    Host = None
    renew = False
    reply_cursor = False
    RESET = b"\x1bc\x1b[H\x1b[2J"

    def __init__(self, scratch, columns, rows):
        self.scratch = tempfile.mkdtemp(dir=scratch)
        self.columns, self.rows = columns, rows
        self.host = self.feeder = None
        if not self.renew:
            self._open()

    def open_host(self, command, environment, columns, rows, directory):
        return self.Host(directory, command, environment, columns, rows, directory)

    def cleared(self):
        pass

    def snapshot(self, reply):
        return self.host.snapshot()

    def _open(self):
        self.feeder = Feeder(self.scratch, self.reply_cursor)
        self.host = self.open_host(self.feeder.command, plain_environment(self.scratch),
                                   self.columns, self.rows, self.scratch)
        self.feeder.open()

    def show(self, data):
        """What the terminal shows for `data` written to it afresh: no
        history, a clear screen, the cursor home."""
        if self.renew:
            self._close_host()
            self._open()
        else:
            self.feeder.feed(self.RESET)
            self.cleared()
        return self.write(data)

    def write(self, data):
        """What the terminal shows once `data` is written after what it has."""
        return self.snapshot(self.feeder.feed(data))

    def resize(self, columns, rows):
        self.columns, self.rows = columns, rows
        if self.host:
            self.host.resize(columns, rows)

    def _close_host(self):
        if self.host:
            self.feeder.close()
            self.host.close()
            self.host = None

    def close(self):
        self._close_host()
        shutil.rmtree(self.scratch, ignore_errors=True)
