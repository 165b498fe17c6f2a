"""Vim's :terminal as the terminal of a program: a `vim -N -u NONE` with
vim_terminal.vim, run in a tmux server of its own (tmux_driver.Server) that
stands for the terminal a person runs Vim in, its one window a terminal
running the program, in Terminal-Job mode, as after `:terminal ++curwin`.
Vim is one row taller than the terminal (its command line).

Vim connects to a socket the driver listens on (a JSON channel); the driver
calls the functions of vim_terminal.vim over it. Keys are term_sendkeys,
which writes them to the program's pty as they are; Vim's libvterm answers
the program's requests itself. The screen is what Vim drew of the terminal's
window, cell by cell (screenstring(), after a :redraw; a character Vim counts
two columns wide once), not what the tmux around it makes of Vim's output
(its widths are not Vim's), below the rows that scrolled off the terminal's
top as its buffer holds them; the cursor is the terminal's (term_getcursor),
which is where Vim puts its own. All of it comes from one call, so that
nothing is drawn in between. A resize is tmux's resize-window: Vim takes
the new size of its tty and gives it to the terminal's pty, which sends the
program SIGWINCH. The program's environment
is Vim's, with what Vim adds (TERM=xterm-256color, VIM_TERMINAL, ...).
Configuration: "default".
"""

import json
import os
import shutil
import socket

import terminals
import tmux_driver

CONFIGURATIONS = ("default",)
HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "vim_terminal.vim")

# What tmux puts in the environment of Vim, which would pass it on.
TMUX_VARIABLES = ("TMUX", "TMUX_PANE", "TERM_PROGRAM", "TERM_PROGRAM_VERSION")


def check_available():
    if not shutil.which("vim"):
        raise terminals.Skip("vim is not installed (Debian package vim)")
    tmux_driver.check_available()


class Channel:
    """The driver's end of Vim's JSON channel: calls a function of Vim's
    and waits for what it gives."""

    def __init__(self, connection):
        self.connection = connection
        self.connection.settimeout(30)
        self.decoder = json.JSONDecoder()
        self.pending = ""
        self.undecoded = b""
        self.count = 0

    def call(self, function, *arguments):
        self.count += 1
        number = -self.count
        self.connection.sendall(json.dumps(["call", function, list(arguments), number]).encode())
        while True:
            message = self._message()
            if isinstance(message, list) and message and message[0] == number:
                return message[1]

    def _message(self):
        while True:
            text = self.pending.lstrip()
            if text:
                try:
                    message, end = self.decoder.raw_decode(text)
                    self.pending = text[end:]
                    return message
                except json.JSONDecodeError:
                    pass
            data = self.connection.recv(1 << 20)
            if not data:
                raise RuntimeError("Vim closed its channel")
            self.undecoded += data
            try:
                self.pending += self.undecoded.decode("utf-8")
                self.undecoded = b""
            except UnicodeDecodeError:
                pass  # the rest of a character is still to come

    def close(self):
        self.connection.close()


class Vim:
    """A Vim in a tmux server, `columns` by `rows` + 1, whose window is a
    terminal running `command`."""

    count = 0

    def __init__(self, scratch, command, environment, columns, rows, directory):
        Vim.count += 1
        self.scratch = scratch
        address = os.path.join(scratch, f"vim{os.getpid()}x{Vim.count}")
        self.server = self.channel = None
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            listener.bind(address)
            listener.listen(1)
            listener.settimeout(30)
            vim = ["env"] + [f"--unset={name}" for name in TMUX_VARIABLES] + [
                "vim", "-N", "-u", "NONE", "-i", "NONE", "-n",
                "--cmd", f"let g:ccommit_channel = 'unix:{address}'", "-S", SCRIPT]
            self.server = tmux_driver.Server(scratch, vim, environment, columns, rows + 1,
                                             directory)
            try:
                connection, _ = listener.accept()
            except socket.timeout:
                raise RuntimeError("Vim did not open its channel:\n"
                                   + self.server.snapshot().show()) from None
            self.channel = Channel(connection)
            self.buffer = self.channel.call("CcommitStart", command, directory or scratch)
            if not self.buffer:
                raise RuntimeError(f"Vim could not start {command}")
        except BaseException:
            self.close()
            raise
        finally:
            listener.close()

    def state(self, skip=0):
        return self.channel.call("CcommitScreen", self.buffer, skip)

    def snapshot(self, skip=0):
        state = self.state(skip)
        if state["mode"] != "t":
            return tmux_driver.unreadable(f"Vim left Terminal-Job mode: {state['mode']}")
        if state["window"] != state["size"]:
            return tmux_driver.unreadable(f"Vim's window is {state['window']}, "
                                          f"its terminal {state['size']}")
        screen = [row.rstrip(" ") for row in state["screen"]]
        history = [line.rstrip(" ") for line in state["history"]]
        x, y = state["cursor"]
        return terminals.Snapshot(history + screen, len(history), x, len(history) + y)

    def send(self, data):
        self.channel.call("CcommitSend", self.buffer, data.decode("utf-8"))

    def resize(self, columns, rows):
        self.server.tmux("resize-window", "-x", str(columns), "-y", str(rows + 1))
        terminals.wait_until(lambda: self.state()["size"], lambda size: size == [columns, rows],
                             30, "Vim's terminal to take its new size")

    def close(self):
        if self.channel:
            self.channel.close()
            self.channel = None
        if self.server:
            self.server.close()
            self.server = None


class ReferenceTerminal(terminals.FeederReference):
    """A Vim whose terminal runs the feeder, which writes what it is given
    to the terminal, untranslated, then waits for the terminal's answer to a
    cursor-position request, so that libvterm has taken it all. Vim keeps
    the rows that scrolled off in the terminal's buffer, which no reset
    clears: a snapshot leaves out those before the last show()."""

    Host = Vim
    skip = 0

    def cleared(self):
        self.skip = self.host.state()["scrolled"]

    def snapshot(self, reply):
        return self.host.snapshot(self.skip)


class Driver(terminals.HostedDriver):
    name = "vim :terminal"
    scratch_prefix = "ccommit-vim-"
    Host, Reference = Vim, ReferenceTerminal

    def __init__(self, configuration):
        assert configuration in CONFIGURATIONS, configuration
        check_available()
        super().__init__(configuration)

    def term(self):
        return "xterm-256color"  # what Vim gives its terminals' programs
