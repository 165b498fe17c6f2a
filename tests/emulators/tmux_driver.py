"""tmux as the terminal of a program: a tmux server of its own (a private
socket, no configuration file but the few options below), the program in
the one pane of a detached session, as it runs in a person's tmux. Keys are
typed with send-keys -l (each character as a key, so escape sequences as
they come); tmux answers the program's requests itself. The screen is read
with capture-pane -p -S - (history and screen, a row each as drawn, a wide
character once) between two display -p of the cursor and the sizes, in one
command list; a resize is resize-window, which sends the pane SIGWINCH.
Configuration: "default".
"""

import os
import shutil
import subprocess
import tempfile

import terminals

CONFIGURATIONS = ("default",)
HERE = os.path.dirname(os.path.abspath(__file__))

OPTIONS = """\
set -g status off
set -g history-limit 1000
set -g default-terminal tmux-256color
set -g escape-time 0
set -g remain-on-exit on
"""

# Cursor, history and pane size, before and after the capture.
STATE = "@@#{cursor_x},#{cursor_y},#{history_size},#{pane_width},#{pane_height}"


def check_available():
    if not shutil.which("tmux"):
        raise terminals.Skip("tmux is not installed (Debian package tmux)")


def unreadable(why):
    return terminals.Snapshot([f"({why})"], 0, -1, -1)


class Server:
    """A tmux server with one detached session running `command`."""

    count = 0

    def __init__(self, scratch, command, environment, columns, rows, directory):
        Server.count += 1
        self.socket = os.path.join(scratch, f"tmux{os.getpid()}x{Server.count}")
        self.config = os.path.join(scratch, "tmux.conf")
        with open(self.config, "w") as out:
            out.write(OPTIONS)
        # The server takes the environment of the client that starts it,
        # and the pane inherits it.
        self.environment = dict(environment)
        self.tmux("new-session", "-d", "-x", str(columns), "-y", str(rows),
                  "-c", directory or scratch, "--", *command, environment=self.environment)
        terminals.wait_until(self.state, bool, 30, "the tmux server to answer")

    def tmux(self, *arguments, environment=None):
        return subprocess.run(["tmux", "-S", self.socket, "-f", self.config] + list(arguments),
                              env=environment or {"PATH": os.environ.get("PATH", "/usr/bin:/bin")},
                              capture_output=True, timeout=30)

    @staticmethod
    def _state(line):
        try:
            return tuple(int(n) for n in line[2:].split(","))
        except ValueError:
            return None

    def state(self):
        """(cursor column, cursor row on the screen, rows of history,
        columns, rows), or None while the server does not answer."""
        out = self.tmux("display", "-p", STATE).stdout.decode("utf-8", "replace").strip()
        return self._state(out) if out.startswith("@@") else None

    def snapshot(self):
        result = self.tmux("display", "-p", STATE, ";", "capture-pane", "-p", "-S", "-", ";",
                           "display", "-p", STATE)
        lines = result.stdout.decode("utf-8", "replace").split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        if len(lines) < 2 or not lines[0].startswith("@@") or not lines[-1].startswith("@@"):
            return unreadable(f"tmux did not answer: {result.stderr!r}")
        before, after = self._state(lines[0]), self._state(lines[-1])
        if before != after or before is None:
            return unreadable("the screen changed while it was read")
        x, y, history, _columns, rows = after
        captured = lines[1:-1]
        captured = (captured + [""] * (history + rows))[:history + rows]
        return terminals.Snapshot([line.rstrip(" ") for line in captured], history, x, history + y)

    def send(self, data):
        text = data.decode("utf-8")
        if text:
            self.tmux("send-keys", "-l", "--", text)

    def resize(self, columns, rows):
        self.tmux("resize-window", "-x", str(columns), "-y", str(rows))
        terminals.wait_until(self.state, lambda s: s and s[3:] == (columns, rows), 30,
                             "tmux to take its new size")

    def close(self):
        self.tmux("kill-server")


class ReferenceTerminal:
    """A tmux server whose pane runs a feeder: what is written to its FIFO
    it writes to the pane, untranslated, and then waits for tmux's answer
    to a cursor-position request, so that tmux has drawn it all."""

    def __init__(self, scratch, columns, rows):
        self.scratch = tempfile.mkdtemp(dir=scratch)
        self.requests = os.path.join(self.scratch, "requests")
        self.done = os.path.join(self.scratch, "done")
        os.mkfifo(self.requests)
        os.mkfifo(self.done)
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
                       "LC_ALL": "C.UTF-8", "HOME": self.scratch}
        self.server = Server(self.scratch,
                             ["/usr/bin/python3", os.path.join(HERE, "feeder.py"),
                              self.requests, self.done],
                             environment, columns, rows, self.scratch)
        self.to_feeder = open(self.requests, "wb", buffering=0)
        self.from_feeder = open(self.done, "rb", buffering=0)

    def show(self, data):
        """What the terminal shows for `data` written to it afresh: no
        history, a clear screen, the cursor home."""
        self._feed(b"\x1bc\x1b[H\x1b[2J")
        # (tmux keeps a cleared screen's rows as history)
        self.server.tmux("clear-history")
        return self.write(data)

    def write(self, data):
        self._feed(data)
        return self.server.snapshot()

    def _feed(self, data):
        self.to_feeder.write(len(data).to_bytes(4, "big") + data)
        if self.from_feeder.read(1) != b".":
            raise RuntimeError("the reference tmux's feeder ended")

    def resize(self, columns, rows):
        self.server.resize(columns, rows)

    def close(self):
        if self.server is None:
            return
        self.to_feeder.close()
        self.from_feeder.close()
        self.server.close()
        self.server = None
        shutil.rmtree(self.scratch, ignore_errors=True)


class Driver(terminals.HostedDriver):
    name = "tmux"
    scratch_prefix = "ccommit-tmux-"

    def __init__(self, configuration):
        assert configuration in CONFIGURATIONS, configuration
        check_available()
        super().__init__(configuration)

    def term(self):
        return "tmux-256color"

    def open_host(self, command, environment, columns, rows, directory):
        # The shell that runs the program keeps the terminal (its last
        # screen readable) until the driver stops.
        return Server(self.scratch, command, environment, columns, rows, directory)

    def open_reference(self, columns, rows):
        return ReferenceTerminal(self.scratch, columns, rows)
