"""GNU screen as the terminal of a program: a screen session of its own (a
private socket folder in SCREENDIR, a screenrc written here), itself on a
pseudo-terminal that this process owns, as a person's screen runs inside
their terminal. Keys are typed at that outer terminal; screen answers the
program's requests itself. The screen is read with `hardcopy -h` (history
and screen) and the cursor with `-Q info`; a resize is the outer terminal's
(TIOCSWINSZ), which screen follows. Configurations: "cjkwidth-off" and
"cjkwidth-on" (East Asian ambiguous characters one or two columns wide).
"""

import os
import re
import shutil
import subprocess
import unicodedata

import terminals

CONFIGURATIONS = ("cjkwidth-off", "cjkwidth-on")

SCREENRC = """\
startup_message off
defutf8 on
defencoding utf8
cjkwidth {cjkwidth}
term screen
defscrollback 1000
altscreen off
hardstatus off
vbell off
deflogin off
msgwait 0
msgminwait 0
"""


def check_available():
    if not shutil.which("screen"):
        raise terminals.Skip("GNU screen is not installed (Debian package screen)")


def unreadable(why):
    return terminals.Snapshot([f"({why})"], 0, -1, -1)


def zero_width(character):
    return (unicodedata.category(character) in ("Mn", "Me", "Cf")
            or "\ufe00" <= character <= "\ufe0f")


def merge_rows(cell_rows, characters, columns):
    """The rows of a hard copy (`cell_rows`, bytes) spelt with the
    characters that copy mode gave (`characters`). A character goes with its
    zero-width followers (combining marks, joiners, variation selectors),
    which screen keeps in its cell. Each row of the hard copy ends with a
    newline after its last cell that is not blank, but a cell's byte may be
    a newline too (U+4E0A 上 is 0x0A): the characters tell which is which.
    A full row followed by a newline in copy mode's text is either a row
    that ended there or a wrapped one followed by an empty row: both are
    tried. Returns a message when the two disagree."""
    failed = set()
    problems = []
    # Depth-first over (where in cell_rows, where in characters, rows so far).
    stack = [(0, 0, [])]
    while stack:
        p, at, lines = stack.pop()
        if p >= len(cell_rows):
            if not characters[at:].strip("\n "):
                return lines
            problems.append("copy mode has more characters than the hard copy has rows")
            continue
        if (p, at) in failed:
            continue
        row = _row(cell_rows, p, characters, at, columns)
        if isinstance(row, str):
            failed.add((p, at))
            problems.append(f"row {len(lines)}: {row}")
            continue
        line, p_after, ats_after = row
        for at_after in reversed(ats_after):
            stack.append((p_after, at_after, lines + [line]))
    return problems[0] if problems else "nothing to read"


def _row(cell_rows, p, characters, at, columns):
    """The row of the hard copy at byte `p`, spelt with the characters from
    `at`: (its text, where the next row starts, where the characters of the
    next row may start); or a message when they disagree."""
    line = ""
    used = 0
    while used < columns:
        if at >= len(characters) or characters[at] == "\n":
            break
        if characters[at] == " " and cell_rows[p] == 0x0A:
            # The blank end of a wrapped row, as copy mode gives it.
            while at < len(characters) and characters[at] == " " and used < columns:
                at += 1
                used += 1
            break
        unit = characters[at]
        at += 1
        while at < len(characters) and zero_width(characters[at]):
            unit += characters[at]
            at += 1
        if len(unit) == 1 and ord(unit) & 0xFF != cell_rows[p]:
            return f"the hard copy has byte {cell_rows[p]:#x} where copy mode has {unit!r}"
        wide = p + 1 < len(cell_rows) and cell_rows[p + 1] == 0xFF
        p += 2 if wide else 1
        used += 2 if wide else 1
        line += unit
    if p >= len(cell_rows) or cell_rows[p] != 0x0A:
        return f"the hard copy's row goes on where copy mode's ends: {line!r}"
    line = line.rstrip(" ")
    if at < len(characters) and characters[at] == "\n":
        if used >= columns:
            return line, p + 1, [at + 1, at]
        return line, p + 1, [at + 1]
    return line, p + 1, [at]


class Session:
    """One screen session running `command`, in the outer pty `outer`."""

    count = 0

    def __init__(self, scratch, cjkwidth, command, environment, columns, rows, directory):
        Session.count += 1
        self.name = f"emu{os.getpid()}x{Session.count}"
        self.scratch = scratch
        rc = os.path.join(scratch, "screenrc")
        with open(rc, "w") as out:
            out.write(SCREENRC.format(cjkwidth=cjkwidth))
        self.control_environment = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "SCREENDIR": os.path.join(scratch, "sockets"),
            "HOME": scratch,
        }
        os.makedirs(self.control_environment["SCREENDIR"], mode=0o700, exist_ok=True)
        os.chmod(self.control_environment["SCREENDIR"], 0o700)
        outer_environment = dict(environment)
        outer_environment["SCREENDIR"] = self.control_environment["SCREENDIR"]
        # The terminal that screen itself runs in.
        outer_environment["TERM"] = "xterm-256color"
        self.outer = terminals.PtyProcess(
            ["screen", "-S", self.name, "-c", rc] + command, outer_environment, columns, rows,
            directory)
        self.pump = terminals.Pump(self.outer, lambda data: None)
        self.pump.start()
        self.copies = 0
        terminals.wait_until(self.info, bool, 30, f"screen session {self.name} to answer")

    def control(self, *arguments, query=False):
        """Runs a screen command in the session; a query that is not
        answered within a few seconds (screen, busy on a loaded machine,
        sometimes never answers one) gives no output, and is asked again by
        whoever polls."""
        command = ["screen", "-S", self.name, "-p", "0", "-Q" if query else "-X"] + list(arguments)
        try:
            return subprocess.run(command, env=self.control_environment, capture_output=True,
                                  timeout=5 if query else 30)
        except subprocess.TimeoutExpired:
            if not query:
                raise
            return subprocess.CompletedProcess(command, None, b"", b"no answer")

    def info(self):
        """(column, row) of the cursor on the screen, from 0, and the
        window's columns and rows; None while the session does not answer."""
        # "(x,y)/(w,h)+scrollback flags...", x and y from 1, cut at the
        # window's width.
        answer = self.control("info", query=True).stdout.decode("utf-8", "replace")
        found = re.match(r"\((\d+),(\d+)\)/\((\d+),(\d+)\)", answer)
        if not found:
            return None
        x, y, width, height = (int(n) for n in found.groups())
        return x - 1, y - 1, width, height

    def snapshot(self):
        """History and screen. A hard copy gives each row's cells, but only
        the low byte of each character (a wide one followed by 0xff); copy
        mode gives the characters, with wrapped rows joined. The two
        together give the rows as the screen shows them. A second hard copy
        and cursor tell that nothing changed while they were taken; when
        something did, the snapshot says so and matches nothing."""
        self.copies += 1
        cells = os.path.join(self.scratch, f"hardcopy{self.copies}")
        again = cells + "-again"
        text = os.path.join(self.scratch, f"copied{self.copies}")
        before = self.info()
        self.control("hardcopy", "-h", cells)
        self.control("eval", "copy", "stuff 'g0 G$ '")
        self.control("writebuf", text)
        self.control("hardcopy", "-h", again)
        # Screen carries out commands in the order they come: once `info`
        # has been answered, the files are written.
        after = self.info()
        try:
            with open(cells, "rb") as file:
                cell_rows = file.read()
            with open(again, "rb") as file:
                changed = file.read() != cell_rows
            with open(text, "rb") as file:
                characters = file.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return unreadable("screen did not write its copies")
        finally:
            for name in (cells, again, text):
                if os.path.exists(name):
                    os.unlink(name)
        if before is None or before != after or changed:
            return unreadable("the screen changed while it was read")
        x, y, columns, rows = after
        lines = merge_rows(cell_rows, characters, columns)
        if isinstance(lines, str):
            return unreadable(lines)
        top = max(0, len(lines) - rows)
        return terminals.Snapshot(lines, top, x, top + y)

    def send(self, data):
        self.outer.write(data)

    def resize(self, columns, rows):
        """A resize of the terminal that screen runs in, which it follows."""
        self.outer.resize(columns, rows)
        terminals.wait_until(self.info, lambda i: i and i[2:] == (columns, rows), 30,
                             "screen to take its new size")

    def close(self):
        self.control("quit")
        self.outer.stop()
        self.pump.join(timeout=5)


class ReferenceTerminal(terminals.FeederReference):
    """A screen session whose window runs the feeder, which writes what it
    is given to the window, untranslated, and then waits for screen's
    answer to a cursor-position request, so that screen has drawn it all."""

    def __init__(self, scratch, cjkwidth, columns, rows):
        self.cjkwidth = cjkwidth
        super().__init__(scratch, columns, rows)

    def open_host(self, command, environment, columns, rows, directory):
        return Session(directory, self.cjkwidth, command, environment, columns, rows, directory)

    def cleared(self):
        self.host.control("scrollback", "0")
        self.host.control("scrollback", "1000")
        self.host.info()  # answered once the commands before it are done


class Driver(terminals.HostedDriver):
    name = "GNU screen"
    scratch_prefix = "ccommit-screen-"

    def __init__(self, configuration):
        assert configuration in CONFIGURATIONS, configuration
        check_available()
        super().__init__(configuration)
        self.cjkwidth = "on" if configuration == "cjkwidth-on" else "off"

    def term(self):
        return "screen"

    def open_host(self, command, environment, columns, rows, directory):
        return Session(self.scratch, self.cjkwidth, command, environment, columns, rows,
                       directory)

    def open_reference(self, columns, rows):
        return ReferenceTerminal(self.scratch, self.cjkwidth, columns, rows)

    def output(self):
        """All that screen wrote to the terminal it runs in."""
        return self.host.pump.output()
