"""rxvt-unicode (urxvt) as the terminal of a program: a urxvt window of its
own on an X display (without DISPLAY, a script that uses this driver runs
itself again under xvfb-run, see terminals.run_under_x), with the perl
extension urxvt_screen_reader (in this folder) loaded. The driver talks to
the extension over a Unix socket: it types keys as a person would
(tt_write), reads the screen back (history and screen rows with ROW_t, the
cursor with screen_cur) and resizes the window through the X server, after
which urxvt gives the pty its new size and the program gets SIGWINCH. A
reference terminal is another urxvt whose extension draws what it is given
as if its program had written it (cmd_parse).

urxvt takes the widths of characters from the C library's wcwidth; the
font (Unifont, which has CJK and emoji glyphs) only draws them.
Configuration: "default".
"""

import os
import shutil
import socket
import subprocess
import tempfile

import terminals

CONFIGURATIONS = ("default",)
HERE = os.path.dirname(os.path.abspath(__file__))
EXTENSION = "urxvt_screen_reader"
FONT = "xft:Unifont:pixelsize=16,xft:Unifont Upper:pixelsize=16"
TERM = "rxvt-unicode-256color"


def check_available():
    if not shutil.which("urxvt"):
        raise terminals.Skip("urxvt is not installed (Debian package rxvt-unicode)")
    if not os.environ.get("DISPLAY"):
        raise terminals.Skip("urxvt needs an X display")


class Window:
    """A urxvt window running `command`, driven through its extension."""

    count = 0

    def __init__(self, scratch, command, environment, columns, rows, directory):
        Window.count += 1
        self.path = os.path.join(scratch, f"urxvt{Window.count}.socket")
        environment = dict(environment, CCOMMIT_URXVT_SOCKET=self.path)
        for name in ("DISPLAY", "XAUTHORITY"):
            if name in os.environ:
                environment[name] = os.environ[name]
        self.log = os.path.join(scratch, f"urxvt{Window.count}.log")
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                ["urxvt", "-perl-lib", HERE, "-perl-ext-common", "", "-pe", EXTENSION,
                 "-geometry", f"{columns}x{rows}", "-fn", FONT, "-sl", "1000", "+sb",
                 "-b", "0", "-w", "0", "-tn", TERM, "-cd", directory or scratch, "-e"]
                + command,
                env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=log)
        self.connection = terminals.wait_until(self._connect, bool, 30,
                                               "urxvt to listen on its socket")
        self.answers = self.connection.makefile("rb")

    def _connect(self):
        if self.process.poll() is not None:
            with open(self.log, errors="replace") as log:
                raise RuntimeError(f"urxvt ended with status {self.process.returncode}: "
                                   f"{log.read()}")
        connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            connection.connect(self.path)
        except (FileNotFoundError, ConnectionRefusedError):
            connection.close()
            return None
        connection.settimeout(30)
        return connection

    def request(self, *words):
        """Sends a command to the extension and reads the snapshot that
        answers it: (columns, rows, Snapshot)."""
        self.connection.sendall((" ".join(words) + "\n").encode())
        header = self.answers.readline().split()
        if len(header) != 6:
            raise RuntimeError(f"urxvt's extension answered {header!r}")
        columns, rows, history, x, y, count = (int(n) for n in header)
        lines = [self.answers.readline().decode("utf-8").rstrip("\n") for _ in range(count)]
        return columns, rows, terminals.Snapshot(lines, history, x, y)

    def snapshot(self):
        return self.request("screen")[2]

    def send(self, data):
        if data:
            self.request("type", data.hex())

    def write(self, data):
        return self.request("write", data.hex())[2]

    def resize(self, columns, rows):
        self.request("resize", str(columns), str(rows))
        terminals.wait_until(lambda: self.request("screen")[:2],
                             lambda size: size == (columns, rows), 30,
                             f"urxvt to take the size {columns}x{rows}")

    def close(self):
        if self.process is None:
            return
        self.answers.close()
        self.connection.close()
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process = None


class ReferenceTerminal:
    """A urxvt whose program writes nothing; what it is to show is drawn as
    if that program had written it."""

    def __init__(self, scratch, columns, rows):
        self.scratch = tempfile.mkdtemp(dir=scratch)
        self.window = Window(self.scratch, ["/bin/sleep", "100000"],
                             terminals.plain_environment(self.scratch), columns, rows, self.scratch)

    def show(self, data):
        """What the terminal shows for `data` written to it afresh: no
        history, a clear screen, the cursor home."""
        self.window.write(b"\x1bc")
        return self.write(data)

    def write(self, data):
        return self.window.write(data)

    def resize(self, columns, rows):
        self.window.resize(columns, rows)

    def close(self):
        self.window.close()
        shutil.rmtree(self.scratch, ignore_errors=True)


class Driver(terminals.HostedDriver):
    name = "urxvt"
    scratch_prefix = "ccommit-urxvt-"
    Host, Reference = Window, ReferenceTerminal

    def __init__(self, configuration):
        assert configuration in CONFIGURATIONS, configuration
        check_available()
        super().__init__(configuration)

    def term(self):
        return TERM
