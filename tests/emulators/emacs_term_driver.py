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
    """An Emacs daemon on a socket of its own."""

    def __init__(self, scratch):
        self.scratch = tempfile.mkdtemp(dir=scratch, prefix="emacs-")
        self.socket = os.path.join(self.scratch, "socket")
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.scratch,
                       "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "dumb"}
        self.process = subprocess.Popen(
            ["emacs", "-Q", f"--fg-daemon={self.socket}", "-l", os.path.join(HERE, "emacs_term.el")],
            env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, cwd=self.scratch)
        self.files = 0
        terminals.wait_until(lambda: self.evaluate("(featurep 'term)", check=False), bool, 30,
                             "the Emacs daemon to answer")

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


class ReferenceTerminal:
    """A term buffer whose program is a feeder: what is written to its FIFO
    it writes to the terminal, untranslated, and waits for term's answer to
    a cursor-position request; term has then drawn it all. A new buffer for
    each text shown afresh."""

    def __init__(self, daemon, scratch, columns, rows):
        self.daemon = daemon
        self.scratch = tempfile.mkdtemp(dir=scratch)
        self.columns, self.rows = columns, rows
        self.term = None
        self.count = 0

    def _renew(self):
        self._close_term()
        self.count += 1
        requests = os.path.join(self.scratch, f"requests{self.count}")
        done = os.path.join(self.scratch, f"done{self.count}")
        os.mkfifo(requests)
        os.mkfifo(done)
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
                       "LC_ALL": "C.UTF-8", "HOME": self.scratch}
        self.term = Term(self.daemon, ["/usr/bin/python3", os.path.join(HERE, "feeder.py"),
                                       requests, done],
                         environment, self.columns, self.rows, self.scratch)
        self.to_feeder = open(requests, "wb", buffering=0)
        self.from_feeder = open(done, "rb", buffering=0)

    def show(self, data):
        self._renew()
        return self.write(data)

    def write(self, data):
        self.to_feeder.write(len(data).to_bytes(4, "big") + data)
        if self.from_feeder.read(1) != b".":
            raise RuntimeError("the reference term's feeder ended")
        return self.term.snapshot()

    def resize(self, columns, rows):
        self.columns, self.rows = columns, rows
        if self.term:
            self.term.resize(columns, rows)

    def _close_term(self):
        if self.term:
            self.to_feeder.close()
            self.from_feeder.close()
            self.term.close()
            self.term = None

    def close(self):
        self._close_term()
        shutil.rmtree(self.scratch, ignore_errors=True)


class Driver:
    name = "Emacs term"

    def __init__(self, configuration):
        assert configuration in CONFIGURATIONS, configuration
        check_available()
        self.configuration = configuration
        self.scratch = tempfile.mkdtemp(prefix="ccommit-emacs-")
        self.daemon = None
        self.buffer = None
        self.exit_status = terminals.ExitStatusFile(self.scratch)
        self.references = []

    def term(self):
        return "eterm-color"

    def _daemon(self):
        if self.daemon is None:
            self.daemon = Daemon(self.scratch)
        return self.daemon

    def start(self, command, environment, columns, rows, directory=None):
        # A shell between term and the program keeps its exit status; the
        # buffer stays (its last screen readable) until the daemon ends.
        wrapper, environment = self.exit_status.wrap(command, environment)
        self.buffer = Term(self._daemon(), wrapper, environment, columns, rows,
                         directory or self.scratch)

    def send(self, data):
        self.buffer.send(data)

    def screen(self):
        return self.buffer.snapshot()

    def resize(self, columns, rows):
        self.buffer.resize(columns, rows)

    def wait_until(self, ready, seconds, what):
        return terminals.wait_until(self.screen, ready, seconds, what)

    def ended(self):
        return self.exit_status.status()

    def reference(self, columns, rows):
        reference = ReferenceTerminal(self._daemon(), self.scratch, columns, rows)
        self.references.append(reference)
        return reference

    def stop(self):
        for reference in self.references:
            reference.close()
        self.references = []
        if self.daemon:
            self.daemon.close()
            self.daemon = None
        shutil.rmtree(self.scratch, ignore_errors=True)
