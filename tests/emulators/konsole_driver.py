"""Konsole (KDE's terminal) as the terminal of a program: each Konsole
window on an X server of its own (Xvfb), in a D-Bus session of its own,
with a home of its own that holds its profile (the size, no scrollbar, a
fixed font) and a shortcut for Select All.

Konsole gives no way to read its screen but the selection: Select All
(Ctrl+Shift+F12 here, typed through the X server) puts history and screen
in the X primary selection, as HTML with one <br> a row and a NUL in the
cell after each wide character. The cursor is not in it: the program that
Konsole runs is konsole_relay.py, which runs the tested program on a pty
of its own, passes the bytes both ways, and asks Konsole where its cursor
is when the driver wants to know. The driver gives the program its keys
through the relay too (the bytes a key sends), and resizes the window
through the X server, after which Konsole gives the pty its new size, and
the relay the program's.

A reference terminal is another Konsole window whose program is
feeder.py; ESC c and CSI 3 J forget what it showed before.
Configuration: "default".
"""

import html
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time

import terminals

CONFIGURATIONS = ("default",)
HERE = os.path.dirname(os.path.abspath(__file__))
RELAY = os.path.join(HERE, "konsole_relay.py")
TERM = "xterm-256color"
SELECT_ALL = "ctrl+shift+F12"
WAIT = 30

PROFILE = """[Appearance]
Font=DejaVu Sans Mono,10,-1,5,50,0,0,0,0,0

[General]
Name=Tests
Parent=FALLBACK/
TerminalColumns={columns}
TerminalRows={rows}
TerminalMargin=0
TerminalCenter=false

[Scrolling]
HistoryMode=1
HistorySize=1000
ScrollBarPosition=2

[Interaction Options]
CopyTextAsHTML=true
"""

KONSOLERC = """[Desktop Entry]
DefaultProfile=Tests.profile

[MainWindow]
MenuBar=Disabled

[TabBar]
TabBarVisibility=AlwaysHideTabBar
"""

# Only the shortcut: KXMLGUI keeps the actions' properties of a local file
# of an older version, and takes the rest from Konsole's own.
SESSION_UI = f"""<!DOCTYPE gui SYSTEM "kpartgui.dtd">
<gui name="session" version="0">
<ActionProperties scheme="Default">
  <Action name="select-all" shortcut="{SELECT_ALL.replace("ctrl", "Ctrl").replace("shift", "Shift")}"/>
</ActionProperties>
</gui>
"""


def check_available():
    for program, package in (("konsole", "konsole"), ("xdotool", "xdotool"),
                             ("xclip", "xclip"), ("Xvfb", "xvfb"),
                             ("dbus-run-session", "dbus-daemon"), ("xwininfo", "x11-utils")):
        if not shutil.which(program):
            raise terminals.Skip(f"{program} is not installed (Debian package {package})")


def write_file(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as file:
        file.write(text)


def konsole_home(folder, columns, rows):
    """A home for one Konsole in `folder`, and the environment to run it
    with there."""
    home = os.path.join(folder, "home")
    write_file(os.path.join(home, ".local/share/konsole/Tests.profile"),
               PROFILE.format(columns=columns, rows=rows))
    write_file(os.path.join(home, ".config/konsolerc"), KONSOLERC)
    write_file(os.path.join(home, ".local/share/kxmlgui5/konsole/sessionui.rc"), SESSION_UI)
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"), "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "QT_QPA_PLATFORM": "xcb"}


def rows_of_selection(text):
    """The rows in Konsole's HTML copy of everything: the text of each
    <br>-ended piece, without the NUL after a wide character, with the
    blanks it writes as &#160; as blanks. The copy ends with three pieces
    that are no rows."""
    pieces = text.split("<br>")
    if len(pieces) < 4:
        raise RuntimeError(f"Konsole's selection is no copy of its screen: {text!r}")
    rows = []
    for piece in pieces[:-3]:
        row = html.unescape(re.sub(r"<[^>]*>", "", piece))
        rows.append(row.replace("\n", "").replace("\0", "").replace("\xa0", " ").rstrip(" "))
    return rows


class XServer:
    """An Xvfb of its own, at the display it picked."""

    def __init__(self, folder):
        read, write = os.pipe()
        self.log = open(os.path.join(folder, "xvfb.log"), "wb")
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1200x24", "-nolisten",
             "tcp", "-noreset"], pass_fds=[write], stdin=subprocess.DEVNULL,
            stdout=self.log, stderr=self.log)
        os.close(write)
        with os.fdopen(read) as displayfd:
            number = displayfd.readline().strip()
        if not number:
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


class Window:
    """A Konsole window of `columns` by `rows` cells running `command`."""

    copies = 0

    def __init__(self, folder, command, columns, rows, directory):
        self.folder = folder
        self.columns, self.rows = columns, rows
        self.environment = konsole_home(folder, columns, rows)
        self.konsole = None
        self.x = XServer(folder)
        self.environment["DISPLAY"] = self.x.display
        try:
            self.log = open(os.path.join(folder, "konsole.log"), "wb")
            self.konsole = subprocess.Popen(
                ["dbus-run-session", "--", "konsole", "--nofork", "--separate",
                 "--workdir", directory, "-e"] + command,
                env=self.environment, stdin=subprocess.DEVNULL, stdout=self.log,
                stderr=self.log, start_new_session=True)
            self.window = terminals.wait_until(self._find_window, bool, WAIT,
                                               "Konsole's window")
            # (Refused until the window is mapped.)
            terminals.wait_until(self._focus, bool, WAIT, "Konsole's window to take the focus")
            width, height = self.geometry()
            # The window is a whole number of cells and a margin narrower
            # than the terminal is wide or tall (in cells).
            self.cell = (width // columns, height // rows)
        except BaseException:
            self.close()
            raise

    def x_tool(self, command, check=True):
        return subprocess.run(command, env=self.environment, stdin=subprocess.DEVNULL,
                              capture_output=True, check=check, timeout=WAIT)

    def _find_window(self):
        if self.konsole.poll() is not None:
            with open(self.log.name, errors="replace") as log:
                raise RuntimeError(f"Konsole ended with status {self.konsole.returncode}: "
                                   f"{log.read()}")
        tree = self.x_tool(["xwininfo", "-root", "-children"], check=False).stdout.decode()
        found = re.search(r'^\s*(0x[0-9a-f]+) .*\("konsole" "konsole"\)', tree, re.MULTILINE)
        return found.group(1) if found else None

    def _focus(self):
        return self.x_tool(["xdotool", "windowfocus", self.window], check=False).returncode == 0

    def geometry(self):
        text = self.x_tool(["xdotool", "getwindowgeometry", self.window]).stdout.decode()
        width, height = re.search(r"Geometry: (\d+)x(\d+)", text).groups()
        return int(width), int(height)

    def selection(self, rows):
        """History and screen (`rows` rows) as Konsole copies them: (lines,
        index of the screen's first row)."""
        lines = rows_of_selection(self._select_all())
        if len(lines) < rows:
            raise RuntimeError(f"Konsole copied {len(lines)} rows of a screen of {rows}")
        return lines, len(lines) - rows

    def _select_all(self):
        """Konsole's HTML copy of all it shows. The selection is first made
        the driver's, with a text of its own, so that what is read is no
        older copy."""
        Window.copies += 1
        mine = f"ccommit-konsole-{Window.copies}"
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", "primary", "-i"],
                                 env=self.environment, stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            owner.stdin.write(mine.encode())
            owner.stdin.close()
            terminals.wait_until(lambda: self._read("UTF8_STRING"), lambda text: text == mine,
                                 WAIT, "the selection to be the driver's")
            deadline = time.monotonic() + WAIT
            while True:
                # Typed again now and then, should a key be lost.
                self.x_tool(["xdotool", "key", SELECT_ALL])
                try:
                    return terminals.wait_until(
                        lambda: self._read("text/html"),
                        lambda text: text not in (None, mine), 2, "Konsole to copy its screen")
                except terminals.TimedOut:
                    if time.monotonic() > deadline:
                        raise
        finally:
            owner.kill()
            owner.wait()

    def _read(self, target):
        read = self.x_tool(["xclip", "-selection", "primary", "-o", "-t", target], check=False)
        return read.stdout.decode("utf-8") if read.returncode == 0 else None

    def resize(self, columns, rows):
        """Asks for the window of `columns` by `rows` cells."""
        width, height = self.geometry()
        width += (columns - self.columns) * self.cell[0]
        height += (rows - self.rows) * self.cell[1]
        self.x_tool(["xdotool", "windowsize", self.window, str(width), str(height)])
        self.columns, self.rows = columns, rows

    def close(self):
        if self.konsole:
            if self.konsole.poll() is None:
                try:
                    os.killpg(self.konsole.pid, 15)
                except ProcessLookupError:
                    pass
                try:
                    self.konsole.wait(10)
                except subprocess.TimeoutExpired:
                    os.killpg(self.konsole.pid, 9)
                    self.konsole.wait()
            self.log.close()
            self.konsole = None
        if self.x:
            self.x.close()
            self.x = None


class Host:
    """The tested program in a Konsole window, through konsole_relay.py."""

    def __init__(self, scratch, command, environment, columns, rows, directory):
        self.folder = tempfile.mkdtemp(dir=scratch, prefix="konsole-")
        self.socket_path = os.path.join(self.folder, "relay.socket")
        variables = os.path.join(self.folder, "environment.json")
        with open(variables, "w") as file:
            json.dump(environment, file)
        self.connection = None
        self.window = Window(self.folder, ["/usr/bin/python3", RELAY, self.socket_path,
                                           variables] + command,
                             columns, rows, directory or self.folder)
        try:
            self.connection = terminals.wait_until(self._connect, bool, WAIT,
                                                   "the relay to listen")
            self.answers = self.connection.makefile("rb")
        except BaseException:
            self.close()
            raise

    def _connect(self):
        connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            connection.connect(self.socket_path)
        except (FileNotFoundError, ConnectionRefusedError):
            connection.close()
            return None
        connection.settimeout(WAIT)
        return connection

    def request(self, line):
        self.connection.sendall(line.encode() + b"\n")
        answer = self.answers.readline().decode().split()
        if not answer or answer[0] == "error":
            raise RuntimeError(f"the relay answered {answer!r} to {line!r}")
        return answer

    def send(self, data):
        if data:
            self.request("send " + data.hex())

    def size(self):
        return tuple(int(n) for n in self.request("size"))

    def snapshot(self):
        # Konsole's answer comes after it has drawn all that came before.
        row, column = (int(n) for n in self.request("cursor"))
        rows = self.size()[1]
        lines, top = self.window.selection(rows)
        return terminals.Snapshot(lines, top, column - 1, top + row - 1)

    def resize(self, columns, rows):
        self.window.resize(columns, rows)
        terminals.wait_until(self.size, lambda size: size == (columns, rows), WAIT,
                             f"Konsole to take the size {columns}x{rows}")

    def close(self):
        if self.connection:
            self.answers.close()
            self.connection.close()
            self.connection = None
        self.window.close()


CURSOR_ANSWER = re.compile(rb"\x1b\[(\d+);(\d+)R$")


def cursor_of(answer):
    """(row, column) from 1 of an answer to CSI 6 n."""
    found = CURSOR_ANSWER.search(answer)
    if not found:
        raise RuntimeError(f"Konsole answered the cursor request with {answer!r}")
    return int(found.group(1)), int(found.group(2))


class ReferenceWindow:
    """Konsole window as the host of a FeederReference."""

    def __init__(self, folder, command, _environment, columns, rows, directory):
        self.rows = rows
        self.window = Window(folder, command, columns, rows, directory)

    def snapshot(self, reply):
        row, column = cursor_of(reply)
        lines, top = self.window.selection(self.rows)
        return terminals.Snapshot(lines, top, column - 1, top + row - 1)

    def close(self):
        self.window.close()


class ReferenceTerminal(terminals.FeederReference):
    Host = ReferenceWindow
    reply_cursor = True
    RESET = b"\x1bc\x1b[3J\x1b[H\x1b[2J"

    def _open(self):
        super()._open()
        # The size Konsole took from the profile: the cursor sent far.
        size = cursor_of(self.feeder.feed(b"\x1b[999;999H"))
        if size != (self.rows, self.columns):
            raise RuntimeError(f"the reference Konsole has {size[0]} rows of {size[1]} "
                               f"columns; {self.rows} of {self.columns} were asked for")

    def snapshot(self, reply):
        return self.host.snapshot(reply)

    def resize(self, columns, rows):
        raise NotImplementedError("a reference Konsole keeps its size")


class Driver(terminals.HostedDriver):
    name = "Konsole"
    scratch_prefix = "ccommit-konsole-"
    Host, Reference = Host, ReferenceTerminal

    def __init__(self, configuration):
        assert configuration in CONFIGURATIONS, configuration
        check_available()
        super().__init__(configuration)

    def term(self):
        return TERM
