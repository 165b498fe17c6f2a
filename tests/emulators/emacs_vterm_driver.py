"""Emacs vterm (libvterm in Emacs) as the terminal of a program: an Emacs
daemon of its own (`emacs -Q --fg-daemon` on a private socket,
emacs_vterm.el loaded) with a vterm buffer running the program, driven
with `emacsclient --eval`. Keys are written to the program's pty as they
are; libvterm answers the program's requests, keeping at most 64 bytes of
the replies to what it reads at once. The screen is the buffer's text, a
line per row (the history before the screen's rows), drawn anew before it
is read; the cursor is at point, its column as Emacs counts it (the
reference is read the same way). A resize gives libvterm the new size,
then the pty.
Configuration: "default".
"""

import json
import os
import shutil

import terminals
from emacs_term_driver import Daemon, lisp

CONFIGURATIONS = ("default",)
LISP = "emacs_vterm.el"


def check_available():
    for program in ("emacs", "emacsclient"):
        if not shutil.which(program):
            raise terminals.Skip(f"{program} is not installed (Debian package emacs-nox)")
    module = "/usr/lib/{}/emacs-libvterm/vterm-module.so"
    if not any(os.path.exists(module.format(triple)) for triple in os.listdir("/usr/lib")):
        raise terminals.Skip("vterm is not installed (Debian packages elpa-vterm, emacs-libvterm)")


class Vterm:
    """A vterm buffer of `daemon` running `command`."""

    count = 0

    def __init__(self, daemon, command, environment, columns, rows, directory):
        Vterm.count += 1
        self.daemon = daemon
        self.name = f"emu-vterm-{Vterm.count}"
        self.columns, self.rows = columns, rows
        variables = [f"{name}={value}" for name, value in environment.items()]
        daemon.evaluate(f"(ccommit-vt-start {lisp(self.name)} {lisp(command[0])} "
                        f"{lisp(command[1:])} {lisp(variables)} {lisp(directory)} "
                        f"{columns} {rows})")

    def snapshot(self):
        file = self.daemon.new_file()
        try:
            self.daemon.evaluate(f"(ccommit-vt-snapshot {lisp(self.name)} {lisp(file)} "
                                 f"{self.columns} {self.rows})")
            with open(file, encoding="utf-8") as found:
                state = json.load(found)
        finally:
            if os.path.exists(file):
                os.unlink(file)
        lines = [line.rstrip(" ") for line in state["lines"]]
        top = state["top"]
        lines = (lines + [""] * (top + state["rows"]))[:max(len(lines), top + state["rows"])]
        x = min(state["x"], state["columns"] - 1)
        return terminals.Snapshot(lines, top, x, state["y"])

    def send(self, data):
        file = self.daemon.new_file()
        with open(file, "wb") as out:
            out.write(data)
        try:
            self.daemon.evaluate(f"(ccommit-vt-send {lisp(self.name)} {lisp(file)})")
        finally:
            os.unlink(file)

    def resize(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.daemon.evaluate(f"(ccommit-vt-resize {lisp(self.name)} {columns} {rows})")

    def close(self):
        self.daemon.evaluate(f"(ccommit-vt-kill {lisp(self.name)})", check=False)


class ReferenceTerminal(terminals.FeederReference):
    """A vterm buffer whose program is the feeder, which writes what it is
    given to the terminal, untranslated, and waits for libvterm's answer to
    a cursor-position request; it has then drawn it all. A new buffer for
    each text shown afresh."""

    renew = True

    def __init__(self, daemon, scratch, columns, rows):
        self.daemon = daemon
        super().__init__(scratch, columns, rows)

    def open_host(self, command, environment, columns, rows, directory):
        return Vterm(self.daemon, command, environment, columns, rows, directory)


class Driver(terminals.HostedDriver):
    """The program's vterm buffer and the reference terminals' are buffers
    of one Emacs daemon, started when the first of them opens."""

    name = "Emacs vterm"
    scratch_prefix = "ccommit-vterm-"

    def __init__(self, configuration):
        assert configuration in CONFIGURATIONS, configuration
        check_available()
        super().__init__(configuration)
        self.daemon = None

    def term(self):
        return "xterm-256color"

    def _daemon(self):
        if self.daemon is None:
            self.daemon = Daemon(self.scratch, LISP, "vterm")
        return self.daemon

    def open_host(self, command, environment, columns, rows, directory):
        return Vterm(self._daemon(), command, environment, columns, rows,
                     directory or self.scratch)

    def open_reference(self, columns, rows):
        return ReferenceTerminal(self._daemon(), self.scratch, columns, rows)

    def close_terminals(self):
        super().close_terminals()
        if self.daemon:
            self.daemon.close()
            self.daemon = None
