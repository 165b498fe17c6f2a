"""Neovim's :terminal (libvterm) as the terminal of a program: a headless
nvim (`nvim --embed --headless --clean`, driven over its msgpack-RPC API
with python3-pynvim) whose one window shows a terminal buffer running the
program, in terminal mode, as a person's :terminal does.

Keys go to the terminal's channel (nvim_chan_send), which writes them to
the program's pty; libvterm answers the program's requests itself. The
screen is the terminal buffer's lines (the scrollback, then the screen's
rows) and the cursor is the window's in terminal mode, which follows the
terminal's: the line of the window's cursor and wincol(), the screen column.
Both are read in one Lua call, so that nothing is drawn between them. The
terminal is as large as the window: 'columns' wide and 'lines' less the
command line high; a resize sets the two, and nvim resizes the pty.
Configuration: "default".

nvim copies a terminal's screen into its buffer on a timer (10 ms after a
change); the reference terminal lets that timer run before reading, and
takes its cursor from its own answer to a cursor-position request.
"""

import os
import shutil
import tempfile

import terminals

CONFIGURATIONS = ("default",)

pynvim = None

OPTIONS = ("set laststatus=0 cmdheight=1 noshowmode nonumber norelativenumber "
           "signcolumn=no scrollback=1000 shortmess+=I noruler")

# The buffer's lines, the cursor's line (from 1) and screen column (from 1)
# in the window, and the window's height.
SNAPSHOT = """
local settle = ...
if settle > 0 then vim.wait(settle) end
local buffer = vim.api.nvim_get_current_buf()
return {vim.api.nvim_buf_get_lines(buffer, 0, -1, false),
        vim.api.nvim_win_get_cursor(0)[1], vim.fn.wincol(), vim.api.nvim_win_get_height(0),
        vim.fn.mode()}
"""

# More than nvim's delay between a terminal's change and its buffer's.
REFRESH_MS = 40


def check_available():
    global pynvim
    if not shutil.which("nvim"):
        raise terminals.Skip("neovim is not installed (Debian package neovim)")
    try:
        import pynvim as module
    except ImportError as error:
        raise terminals.Skip(f"pynvim is not installed (Debian package python3-pynvim): {error}")
    pynvim = module


class Nvim:
    """A headless nvim with one window, `columns` by `rows` + 1 (the
    command line), showing a terminal that runs `command`."""

    def __init__(self, scratch, command, environment, columns, rows, directory):
        home = tempfile.mkdtemp(dir=scratch, prefix="nvim-home-")
        nvim_environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                            "XDG_CONFIG_HOME": home, "XDG_DATA_HOME": home,
                            "XDG_STATE_HOME": home, "XDG_CACHE_HOME": home,
                            "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        saved = dict(os.environ)
        # pynvim starts the child with this process's environment.
        os.environ.clear()
        os.environ.update(nvim_environment)
        try:
            self.nvim = pynvim.attach("child", argv=["nvim", "--embed", "--headless", "--clean",
                                                     "-n", "-i", "NONE"])
        finally:
            os.environ.clear()
            os.environ.update(saved)
        self.nvim.command(OPTIONS)
        self.set_size(columns, rows)
        self.channel = self.nvim.call("termopen", command, {
            "cwd": directory or scratch, "env": environment, "clear_env": True})
        if self.channel <= 0:
            raise RuntimeError(f"nvim could not start {command}")
        self.nvim.command("startinsert")

    def set_size(self, columns, rows):
        self.nvim.command(f"set columns={columns} lines={rows + 1}")

    def size(self):
        window = self.nvim.current.window
        return window.width, window.height

    def snapshot(self, settle=0, cursor=None):
        lines, line, column, height, mode = self.nvim.exec_lua(SNAPSHOT, settle)
        if mode != "t":
            return terminals.Snapshot([f"(nvim left terminal mode: {mode})"], 0, -1, -1)
        top = max(0, len(lines) - height)
        if cursor is not None:
            x, y = cursor
            return terminals.Snapshot([row.rstrip(" ") for row in lines], top, x, top + y)
        return terminals.Snapshot([row.rstrip(" ") for row in lines], top, column - 1, line - 1)

    def send(self, data):
        self.nvim.api.chan_send(self.channel, data.decode("utf-8"))

    def resize(self, columns, rows):
        self.set_size(columns, rows)
        terminals.wait_until(self.size, lambda s: s == (columns, rows), 30,
                             "nvim's window to take its new size")

    def close(self):
        try:
            self.nvim.command("qall!")
        except Exception:  # noqa: BLE001 - nvim ends as it answers
            pass
        try:
            self.nvim.close()
        except Exception:  # noqa: BLE001
            pass


class ReferenceTerminal(terminals.FeederReference):
    """A terminal in an nvim of its own whose program is the feeder, which
    writes what it is given to the terminal, untranslated, then asks where
    the cursor is and gives the answer back, once libvterm has drawn it all.
    A new nvim for each text shown afresh: libvterm's scrollback cannot be
    cleared."""

    Host = Nvim
    renew = True
    reply_cursor = True

    def snapshot(self, reply):
        row, column = (int(n) for n in reply[2:-1].split(b";"))  # ESC [ row ; column R
        return self.host.snapshot(settle=REFRESH_MS, cursor=(column - 1, row - 1))


class Driver(terminals.HostedDriver):
    name = "neovim :terminal"
    scratch_prefix = "ccommit-nvim-"
    Host, Reference = Nvim, ReferenceTerminal

    def __init__(self, configuration):
        assert configuration in CONFIGURATIONS, configuration
        check_available()
        super().__init__(configuration)

    def term(self):
        return "xterm-256color"  # what nvim gives its terminals' programs
