"""Emacs `term` as the terminal of a program: an Emacs daemon of its own
(`emacs -Q --fg-daemon` on a private socket, emacs_term.el loaded) with a
term buffer in char mode running the program, driven with
`emacsclient --eval`. Keys are typed with term-send-raw-string; term answers
the program's cursor-position requests itself (and never its
device-attributes request). The screen is the buffer's text, a line per
row, with the screen's first row at term-home-marker and the cursor at the
process mark (its column as Emacs counts it, which is how term places
characters). A resize is what a resize of a window showing the buffer
does: term-reset-size, then set-process-window-size, which sets the pty's
size (term-reset-size alone does not).
Configuration: "default".
"""

import json
import os
import shutil
import subprocess
import tempfile

import terminals

CONFIGURATIONS = ("default",)
HERE = os.path.dirname(os.path.abspath(__file__))


def check_available():
    for program in ("emacs", "emacsclient"):
        if not shutil.which(program):
            raise terminals.Skip(f"{program} is not installed (Debian package emacs-nox)")


def lisp(value):
    """`value` (a string, number or list of them) as Emacs Lisp."""
    if isinstance(value, str):
        return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'
    if isinstance(value, (list, tuple)):
        return "(list " + " ".join(lisp(item) for item in value) + ")"
    return str(value)


class Daemon:
    """An Emacs daemon on a socket of its own, with `lisp` (a file of this
    folder) loaded, which provides `feature`."""

    def __init__(self, scratch, lisp="emacs_term.el", feature="term"):
        self.scratch = tempfile.mkdtemp(dir=scratch, prefix="emacs-")
        self.socket = os.path.join(self.scratch, "socket")
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.scratch,
                       "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "dumb"}
        self.process = subprocess.Popen(
            ["emacs", "-Q", f"--fg-daemon={self.socket}", "-l", os.path.join(HERE, lisp)],
            env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, cwd=self.scratch)
        self.files = 0
        terminals.wait_until(lambda: self.evaluate(f"(featurep '{feature})", check=False) == "t",
                             bool, 30, "the Emacs daemon to answer")

    def evaluate(self, expression, check=True):
        """What `expression` gives, as emacsclient prints it; None when the
        daemon does not answer (and `check` is false)."""
        result = subprocess.run(["emacsclient", "-s", self.socket, "--eval", expression],
                                capture_output=True, timeout=30,
                                env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                                     "HOME": self.scratch})
        if result.returncode != 0:
            if check:
                raise RuntimeError(f"emacsclient --eval {expression}: "
                                   f"{result.stderr.decode('utf-8', 'replace')}")
            return None
        return result.stdout.decode("utf-8", "replace").strip()

    def new_file(self):
        self.files += 1
        return os.path.join(self.scratch, f"io{self.files}")

    def close(self):
        self.evaluate("(kill-emacs)", check=False)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.scratch, ignore_errors=True)


class Term:
    """A term buffer of `daemon` running `command`."""

    count = 0

    def __init__(self, daemon, command, environment, columns, rows, directory):
        Term.count += 1
        self.daemon = daemon
        self.name = f"emu-term-{Term.count}"
        variables = [f"{name}={value}" for name, value in environment.items()]
        daemon.evaluate(f"(ccommit-emu-start {lisp(self.name)} {lisp(command[0])} "
                        f"{lisp(command[1:])} {lisp(variables)} {lisp(directory)} "
                        f"{columns} {rows})")

    def snapshot(self):
        file = self.daemon.new_file()
        try:
            self.daemon.evaluate(f"(ccommit-emu-snapshot {lisp(self.name)} {lisp(file)})")
            with open(file, encoding="utf-8") as found:
                state = json.load(found)
        finally:
            if os.path.exists(file):
                os.unlink(file)
        lines = [line.rstrip(" ") for line in state["lines"]]
        top = state["top"]
        lines = (lines + [""] * (top + state["rows"]))[:max(len(lines), top + state["rows"])]
        # At the end of a full row, the process mark stands after the last
        # cell (column `columns`) until the next character wraps: the
        # cursor is drawn on the last cell, as every terminal draws it then.
        x = min(state["x"], state["columns"] - 1)
        return terminals.Snapshot(lines, top, x, state["y"])

    def send(self, data):
        file = self.daemon.new_file()
        with open(file, "wb") as out:
            out.write(data)
        try:
            self.daemon.evaluate(f"(ccommit-emu-send {lisp(self.name)} {lisp(file)})")
        finally:
            os.unlink(file)

    def resize(self, columns, rows):
        self.daemon.evaluate(f"(ccommit-emu-resize {lisp(self.name)} {columns} {rows})")

    def close(self):
        self.daemon.evaluate(f"(ccommit-emu-kill {lisp(self.name)})", check=False)


class ReferenceTerminal(terminals.FeederReference):
    """A term buffer whose program is the feeder, which writes what it is
    given to the terminal, untranslated, and waits for term's answer to a
    cursor-position request; term has then drawn it all. A new buffer for
    each text shown afresh."""

    renew = True

    def __init__(self, daemon, scratch, columns, rows):
        self.daemon = daemon
        super().__init__(scratch, columns, rows)

    def open_host(self, command, environment, columns, rows, directory):
        return Term(self.daemon, command, environment, columns, rows, directory)


class Driver(terminals.HostedDriver):
    """The program's term buffer and the reference terminals' are buffers of
    one Emacs daemon, started when the first of them opens."""

    name = "Emacs term"
    scratch_prefix = "ccommit-emacs-"

    def __init__(self, configuration):
        assert configuration in CONFIGURATIONS, configuration
        check_available()
        super().__init__(configuration)
        self.daemon = None

    def term(self):
        return "eterm-color"

    def _daemon(self):
        if self.daemon is None:
            self.daemon = Daemon(self.scratch)
        return self.daemon

    def open_host(self, command, environment, columns, rows, directory):
        return Term(self._daemon(), command, environment, columns, rows,
                    directory or self.scratch)

    def open_reference(self, columns, rows):
        return ReferenceTerminal(self._daemon(), self.scratch, columns, rows)

    def close_terminals(self):
        super().close_terminals()
        if self.daemon:
            self.daemon.close()
            self.daemon = None
