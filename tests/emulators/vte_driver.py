"""VTE (the terminal widget of GNOME Terminal and many others, Gtk 3 and
VTE 2.91 through python3-gi) as the terminal of a program that it spawns.

Needs an X display: without DISPLAY, a script that uses this driver runs
itself again under xvfb-run (terminals.run_under_x). The GLib main loop
turns while the driver waits, so that VTE reads the program's output and
answers its requests. Configurations: "ambiguous1" and "ambiguous2", the
width VTE gives East Asian ambiguous characters (set_cjk_ambiguous_width).
"""

import ctypes
import os
import shutil
import tempfile
import sys
import time
import tty

import terminals

CONFIGURATIONS = ("ambiguous1", "ambiguous2")

Gtk = GLib = Vte = None


def check_available():
    global Gtk, GLib, Vte
    if Vte is not None:
        return
    try:
        import gi
        gi.require_version("Gtk", "3.0")
        gi.require_version("Vte", "2.91")
        from gi.repository import GLib as glib, Gtk as gtk, Vte as vte
    except (ImportError, ValueError) as error:
        raise terminals.Skip(f"VTE for Python is not installed (Debian packages python3-gi, "
                             f"gir1.2-vte-2.91): {error}")
    if not gtk.init_check(sys.argv)[0]:
        raise terminals.Skip(f"Gtk cannot open the display {os.environ.get('DISPLAY')!r}")
    Gtk, GLib, Vte = gtk, glib, vte
    # get_text_range is the one way this VTE gives a row's text; it warns
    # that its attributes argument is going away.
    GLib.log_set_handler("VTE", GLib.LogLevelFlags.LEVEL_WARNING, _warn, None)


def _warn(domain, _level, message, _data):
    if "Passing a GArray" not in message:
        print(f"{domain}: {message}", file=sys.stderr)


def pump(seconds):
    """Lets the main loop run for up to `seconds`."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(min(0.002, max(0.0, deadline - time.monotonic())))


def new_terminal(columns, rows, ambiguous):
    terminal = Vte.Terminal()
    terminal.set_cjk_ambiguous_width(ambiguous)
    terminal.set_scrollback_lines(1000)
    terminal.set_size(columns, rows)
    # The widget is in a window that is never shown: the window's size
    # would otherwise decide the terminal's, a while after set_size.
    window = Gtk.Window()
    window.add(terminal)
    return terminal, window


def snapshot_of(terminal):
    pump(0)
    rows = terminal.get_row_count()
    columns = terminal.get_column_count()
    adjustment = terminal.get_vadjustment()
    first = int(adjustment.get_lower())
    end = int(adjustment.get_upper())
    top = max(first, end - rows)
    lines = []
    for row in range(first, end):
        text, _ = terminal.get_text_range(row, 0, row, columns, None, None)
        lines.append((text or "").rstrip("\n").rstrip(" "))
    x, y = terminal.get_cursor_position()
    return terminals.Snapshot(lines, top - first, x, y - first)


def slave_name(master):
    """The name of the slave of the pty whose master is `master` (ptsname)."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.ptsname.restype = ctypes.c_char_p
    name = libc.ptsname(master)
    if not name:
        raise OSError(ctypes.get_errno(), "ptsname")
    return name.decode()


class ReferenceTerminal:
    """A fresh VTE terminal that shows only what is written to it. This
    process writes to its pty's slave as a program would, with a
    cursor-position request after each piece: VTE's answer tells that it
    has drawn the piece."""

    def __init__(self, columns, rows, ambiguous):
        self.columns, self.rows, self.ambiguous = columns, rows, ambiguous
        self.window = None
        self._renew()

    def _renew(self):
        self.close()
        self.terminal, self.window = new_terminal(self.columns, self.rows, self.ambiguous)
        self.pty = Vte.Pty.new_sync(Vte.PtyFlags.DEFAULT, None)
        self.terminal.set_pty(self.pty)
        self.slave = os.open(slave_name(self.pty.get_fd()),
                             os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.slave)
        self.terminal.set_size(self.columns, self.rows)

    def show(self, data):
        """What a new terminal shows for `data`."""
        self._renew()
        return self.write(data)

    def write(self, data):
        """What the terminal shows once `data` is written after what it has."""
        data += b"\x1b[6n"
        while data:
            try:
                data = data[os.write(self.slave, data):]
            except BlockingIOError:
                pump(0.001)
        answer = bytearray()

        def answered():
            try:
                answer.extend(os.read(self.slave, 256))
            except BlockingIOError:
                pass
            return answer.endswith(b"R")
        terminals.wait_until(answered, bool, 30, "VTE to answer", pump=pump)
        return snapshot_of(self.terminal)

    def resize(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.terminal.set_size(columns, rows)
        pump(0)

    def close(self):
        if self.window:
            os.close(self.slave)
            self.window.destroy()
            self.window = None
            pump(0)


class Driver:
    name = "VTE"

    def __init__(self, configuration):
        assert configuration in CONFIGURATIONS, configuration
        check_available()
        self.configuration = configuration
        self.ambiguous = 2 if configuration == "ambiguous2" else 1
        self.terminal = self.window = None
        self.status = None
        self.pid = None
        self.received = bytearray()

    def term(self):
        return "xterm-256color"

    def start(self, command, environment, columns, rows, directory=None):
        self.terminal, self.window = new_terminal(columns, rows, self.ambiguous)
        self.terminal.connect("child-exited", self._exited)
        spawned = []
        # VTE sets the pty's modes (IUTF8) as it takes the pty, once the
        # program has started: what it read before the program set its own
        # modes would be written back over them. So the program starts only
        # once VTE has taken the pty, when the gate file made here exists.
        gate_directory = tempfile.mkdtemp(prefix="ccommit-vte-gate-")
        gate = os.path.join(gate_directory, "go")
        gated = ["/bin/sh", "-c", 'while [ ! -e "$1" ]; do sleep 0.01; done; shift; exec "$@"',
                 "sh", gate]
        self.terminal.spawn_async(
            Vte.PtyFlags.DEFAULT, directory or os.getcwd(), gated + list(command),
            [f"{name}={value}" for name, value in environment.items()],
            GLib.SpawnFlags.DEFAULT, None, None, -1, None,
            lambda _terminal, pid, error, *_: spawned.append((pid, error)))
        terminals.wait_until(lambda: spawned, bool, 30, "VTE to spawn the program", pump=pump)
        self.pid, error = spawned[0]
        if error:
            raise RuntimeError(f"VTE could not start {command}: {error}")
        open(gate, "w").close()

        def started():
            try:
                with open(f"/proc/{self.pid}/cmdline", "rb") as cmdline:
                    return b"while [" not in cmdline.read()
            except OSError:
                return True  # it has ended already

        # The gate goes once the program has passed it.
        terminals.wait_until(started, bool, 30, "the program to start", pump=pump)
        shutil.rmtree(gate_directory, ignore_errors=True)

    def _exited(self, _terminal, status):
        # A wait status.
        self.status = (os.WEXITSTATUS(status) if os.WIFEXITED(status)
                       else 128 + os.WTERMSIG(status))

    def send(self, data):
        self.terminal.feed_child_binary(data)
        pump(0)

    def screen(self):
        return snapshot_of(self.terminal)

    def resize(self, columns, rows):
        # VTE sets the pty's size, and the kernel sends the program SIGWINCH.
        self.terminal.set_size(columns, rows)
        pump(0)

    def wait_until(self, ready, seconds, what):
        return terminals.wait_until(self.screen, ready, seconds, what, pump=pump)

    def ended(self):
        pump(0)
        return self.status

    def reference(self, columns, rows):
        return ReferenceTerminal(columns, rows, self.ambiguous)

    def stop(self):
        if self.pid and self.status is None:
            try:
                os.kill(self.pid, 9)
            except ProcessLookupError:
                pass
            terminals.wait_until(lambda: self.status, lambda s: s is not None, 10,
                                 "the program to end", pump=pump)
        if self.window:
            self.window.destroy()
            pump(0)
