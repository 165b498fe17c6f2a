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

import terminals

CONFIGURATIONS = ("default",)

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


class ReferenceTerminal(terminals.FeederReference):
    """A tmux server whose pane runs the feeder, which writes what it is
    given to the pane, untranslated, and then waits for tmux's answer to a
    cursor-position request, so that tmux has drawn it all."""

    Host = Server

    def cleared(self):
        # (tmux keeps a cleared screen's rows as history)
        self.host.tmux("clear-history")


class Driver(terminals.HostedDriver):
    name = "tmux"
    scratch_prefix = "ccommit-tmux-"
    Host, Reference = Server, ReferenceTerminal

    def __init__(self, configuration):
        assert configuration in CONFIGURATIONS, configuration
        check_available()
        super().__init__(configuration)

    def term(self):
        return "tmux-256color"
