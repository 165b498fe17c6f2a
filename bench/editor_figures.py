#!/usr/bin/env python3
"""Figures of ccommit's line editor, measured on a pseudo-terminal.

Usage: bench/editor_figures.py CCOMMIT

Run by bench/run, with a stand-in git first on PATH. Prints one line per
figure in bench/run's layout, each beside its goal:

  7a  A long answer pasted at the body question: the time from its first
      byte to the next prompt, for 256 KiB and for 1 MiB (the median of a few
      runs each). Reading is linear when the ratio is at most 4.5.
  7b  The bytes that ccommit writes per key press while a 100 KiB answer is
  7c  edited in its middle (Left, a letter, Backspace, Right), one key at a
      time, with the cursor on the screen's bottom row (7b) and on its top
      row (7c), where an insertion moves every character below it: at most
      the size of the screen, rows x columns. Measured again as in kitty,
      Vim's and Emacs's terminals (told by KITTY_WINDOW_ID), where no wide
      character is moved along a row and the rows are written again.
  7e  Right after an edit near the top of that answer's window, the cursor
      taken down past the screen's bottom row one key at a time: the most
      bytes written for one key, which is the one that moves the window down
      a row. At most a tenth of the screen.
  7f  The time from starting ccommit at a terminal to its first prompt, when
      the terminal never answers the editor's width probe and when it
      answers at once, beside the same with TERM=dumb, where answers are read
      as plain lines and nothing is asked (the median of 20 runs each): the
      probe costs no wait, so the editor's times are within a millisecond of
      the plain one.
  7d  For answers of each kind of text (ASCII, CJK, combining marks on one
      base, a chain of emoji joined by zero-width joiners, regional
      indicators, tag characters after an emoji and with no base, bytes
      that are not UTF-8, control characters), pasted at
      256 KiB and at 1 MiB, and then Home, End, 1,000 Left, 1,000 Backspace
      and Ctrl-W on it: the 1 MiB time over the 256 KiB time of each step
      (linear when at most 4.5), and the time per key press on the 1 MiB
      answer (under a millisecond), the medians of a few runs. Each step
      ends with Ctrl-L, whose clearing of the screen tells that every key
      before it is done.
"""

import fcntl
import os
import pty
import select
import statistics
import struct
import sys
import termios
import time

ROWS, COLUMNS = 24, 80
BODY_PROMPT = "对本次提交进行完整描述(选填): ".encode()
BREAKING_PROMPT = "(选填): ".encode()  # the end of the next prompt
RUNS = int(os.environ.get("BENCH_EDITOR_RUNS", "3"))


class Terminal:
    """ccommit with a pseudo-terminal of ROWS x COLUMNS as its terminal."""

    def __init__(self, program, term="xterm", variables=None):
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
            environment = dict(os.environ, TERM=term, **(variables or {}))
            os.execve(program, [program], environment)
        self.pid, self.fd = pid, fd
        os.set_blocking(fd, False)
        self.output = bytearray()

    def pump(self, timeout):
        """Reads what ccommit writes, for at most `timeout` seconds; True when
        something came."""
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 1 << 16)
        except OSError:  # the terminal is gone with ccommit
            return False
        self.output += chunk
        return bool(chunk)

    def send(self, data):
        """Types `data`, reading the output meanwhile so that neither side
        waits on the other."""
        sent = 0
        while sent < len(data):
            readable, writable, _ = select.select([self.fd], [self.fd], [], 60)
            if readable:
                self.pump(0)
            if writable:
                try:
                    sent += os.write(self.fd, data[sent:sent + 4096])
                except BlockingIOError:
                    pass

    def wait_for(self, text, start, timeout=300):
        deadline = time.monotonic() + timeout
        while self.output.find(text, start) < 0:
            if time.monotonic() > deadline:
                raise RuntimeError("no %r from ccommit within %d s" % (text.decode(), timeout))
            self.pump(0.1)

    def settle(self, quiet=0.05, first=2.0):
        """Reads until the output has stopped: nothing for `quiet` seconds
        after the first byte (or nothing at all for `first` seconds)."""
        if not self.pump(first):
            return
        while self.pump(quiet):
            pass

    def to_body_question(self):
        start = 0
        for answer in (b"3\r", b"scope\r", b"subject\r"):
            self.wait_for("(必填): ".encode(), start)
            start = len(self.output)
            self.send(answer)
        self.wait_for(BODY_PROMPT, start)
        self.settle(0.05, 0.05)

    def finish(self):
        self.send(b"\r\r\r")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            self.pump(0.1)
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
        else:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


def answer_of(size):
    """`size` bytes of numbered pieces, ASCII and CJK."""
    pieces, total, i = [], 0, 0
    while total < size:
        piece = ("%06d界面测试，" % i).encode()
        pieces.append(piece)
        total += len(piece)
        i += 1
    text = b"".join(pieces)[:size]
    while text and (text[-1] & 0xC0) == 0x80:
        text = text[:-1]
    if text and text[-1] >= 0xC0:
        text = text[:-1]
    return text + b"." * (size - len(text))


def paste_time(program, answer):
    terminal = Terminal(program)
    try:
        terminal.to_body_question()
        start = len(terminal.output)
        began = time.perf_counter()
        terminal.send(answer + b"\r")
        terminal.wait_for(BREAKING_PROMPT, start)
        return (time.perf_counter() - began) * 1e3
    finally:
        terminal.finish()


def line(number, name, figure, goal, verdict):
    print("%-3s %-29s %-68s goal %-22s %s" % (number, name, figure, goal, verdict), flush=True)


def note(text):
    print("      " + text, flush=True)


def figure_paste(program):
    sizes = ((256, "256 KiB"), (1024, "1 MiB"))
    medians = {}
    for kib, _ in sizes:
        answer = answer_of(kib << 10)
        medians[kib] = statistics.median(paste_time(program, answer) for _ in range(RUNS))
    ratio = medians[1024] / medians[256]
    line("7a", "editor, pasted answer",
         "256 KiB %.1f ms, 1 MiB %.1f ms: ratio %.2f" % (medians[256], medians[1024], ratio),
         "ratio <= 4.50", "met" if ratio <= 4.5 else "MISSED")


def bytes_per_key(terminal, keys, presses):
    """The bytes written for each press of each key, one press at a time."""
    written = {}
    for name, key in keys:
        written[name] = []
        for _ in range(presses):
            start = len(terminal.output)
            terminal.send(key)
            terminal.settle()
            written[name].append(len(terminal.output) - start)
    return written


def figure_keys(program, variables=None, where_shifted=""):
    keys = (("Left", b"\x1b[D"), ("a letter", b"x"), ("Backspace", b"\x7f"), ("Right", b"\x1b[C"))
    presses = 100  # more than a row's characters: Left and Right cross a row's end
    terminal = Terminal(program, variables=variables)
    try:
        terminal.to_body_question()
        answer = answer_of(100 << 10)
        half = len(answer) // 2
        while (answer[half] & 0xC0) == 0x80:
            half += 1
        # The second half first, then the first half inserted before it: the
        # cursor ends in the middle of the answer, at the bottom of the screen.
        terminal.send(answer[half:])
        terminal.settle(0.2)
        terminal.send(b"\x01")
        terminal.settle(0.2)
        terminal.send(answer[:half])
        terminal.settle(0.2)
        at_bottom = bytes_per_key(terminal, keys, presses)
        # A screenful of characters back: the cursor is on the top row now,
        # where Left makes the answer scroll, and an insertion moves every row
        # below it.
        terminal.send(b"\x1b[D" * (ROWS * COLUMNS))
        terminal.settle(0.2)
        at_top = bytes_per_key(terminal, keys, presses)
        # An edit on the top row, then the cursor down to the bottom row in
        # one go, then on a key at a time past it: the window moves down.
        terminal.send(b"x\x7f")
        terminal.settle(0.2)
        terminal.send(b"\x1b[C" * ((ROWS - 1) * COLUMNS * 2 // 3))
        terminal.settle(0.2)
        moving_down = bytes_per_key(terminal, (("Right", b"\x1b[C"),), 3 * COLUMNS)
    finally:
        terminal.finish()
    screen = ROWS * COLUMNS
    for number, where, written in (("7b", "bottom", at_bottom), ("7c", "top", at_top)):
        worst = max(max(counts) for counts in written.values())
        line(number, "editor, bytes/key, %s row%s" % (where, where_shifted),
             ", ".join("%s %d" % (name, max(written[name])) for name, _ in keys) +
             " (most of %d presses)" % presses,
             "<= %d (%dx%d screen)" % (screen, ROWS, COLUMNS),
             "met" if worst <= screen else "MISSED")
        note("means: " + ", ".join("%s %.0f" % (name, statistics.mean(written[name]))
                                   for name, _ in keys) +
             " bytes; the cursor in the middle of a 100 KiB answer, on the screen's %s row" % where)
    if variables:
        return
    most = max(moving_down["Right"])
    line("7e", "editor, window down after edit", "%d bytes for the key that moves it" % most,
         "<= %d (a tenth of the screen)" % (screen // 10), "met" if most <= screen // 10 else "MISSED")


CLEAR_SCREEN = b"\x1b[H\x1b[2J"  # what Ctrl-L makes ccommit write first


def kind_of_text(kind, size):
    """About `size` bytes of one kind of text, whole characters only."""
    units = {
        "ASCII": b"fix the parser ",
        "CJK": "修改界面测试，".encode(),
        "marks": "\u0301".encode(),
        "ZWJ chain": "\u200d\U0001F469".encode(),
        "flags": "\U0001F1E8\U0001F1F3".encode(),
        # "rm -rf " spelt in tags, which no flag holds: shown escaped.
        "emoji tags": "".join(chr(0xE0000 + ord(c)) for c in "rm -rf ").encode(),
        "tags": "".join(chr(0xE0000 + ord(c)) for c in "rm -rf ").encode(),
        "invalid": b"\x80\xff\xe7\x95",
        "controls": b"\t\x0e\x10\x18",
    }
    head = {"marks": b"e", "ZWJ chain": "\U0001F468".encode(),
            "emoji tags": "\U0001F600".encode()}.get(kind, b"")
    unit = units[kind]
    return head + unit * ((size - len(head)) // len(unit))


def timed_step(terminal, keys):
    """Milliseconds from sending `keys` to the screen cleared by a Ctrl-L
    after them."""
    start = len(terminal.output)
    began = time.perf_counter()
    terminal.send(keys + b"\x0c")
    terminal.wait_for(CLEAR_SCREEN, start, timeout=600)
    elapsed = (time.perf_counter() - began) * 1e3
    terminal.settle(0.05, 0.05)
    return elapsed


STEPS = (("paste", None, 1), ("Home", b"\x1b[H", 1), ("End", b"\x1b[F", 1),
         ("1,000 Left", b"\x1b[D" * 1000, 1000), ("1,000 Backspace", b"\x7f" * 1000, 1000),
         ("Ctrl-W", b"\x17", 1))


def step_times(program, text):
    terminal = Terminal(program)
    try:
        terminal.to_body_question()
        times = {}
        for name, keys, _ in STEPS:
            times[name] = timed_step(terminal, text if keys is None else keys)
        # What Ctrl-L and the way through the terminal cost by themselves.
        times["Ctrl-L"] = statistics.median(timed_step(terminal, b"") for _ in range(5))
        return times
    finally:
        terminal.finish()


def figure_kinds(program):
    kinds = ("ASCII", "CJK", "marks", "ZWJ chain", "flags", "emoji tags", "tags", "invalid",
             "controls")
    chosen = os.environ.get("BENCH_EDITOR_KINDS")  # some of them, by name, comma-separated
    def medians(text):
        runs = [step_times(program, text) for _ in range(RUNS)]
        return {name: statistics.median(run[name] for run in runs) for name in runs[0]}

    for kind in kinds if chosen is None else chosen.split(","):
        small = medians(kind_of_text(kind, 256 << 10))
        large = medians(kind_of_text(kind, 1 << 20))
        ratios = {name: large[name] / max(small[name], 1e-3) for name, _, _ in STEPS}
        per_key = {name: max(large[name] - large["Ctrl-L"], 0) / presses
                   for name, _, presses in STEPS if name != "paste"}
        worst_ratio = max(ratios.values())
        worst_key = max(per_key.values())
        line("7d", "editor, %s" % kind,
             "ratios " + ", ".join("%s %.2f" % (name, ratios[name]) for name, _, _ in STEPS),
             "ratio <= 4.50, key < 1 ms",
             "met" if worst_ratio <= 4.5 and worst_key < 1 else "MISSED")
        note("1 MiB: " + ", ".join("%s %.1f ms" % (name, large[name]) for name, _, _ in STEPS) +
             "; per key " + ", ".join("%s %.3f ms" % (name, per_key[name]) for name in per_key) +
             " (less Ctrl-L's own %.1f ms)" % large["Ctrl-L"])
        note("256 KiB: " + ", ".join("%s %.1f ms" % (name, small[name]) for name, _, _ in STEPS))


TYPE_PROMPT = "(必填): ".encode()
REPLIES = {b"\x1b[6n": b"\x1b[1;3R", b"\x1b[c": b"\x1b[?1;2c"}


def first_prompt_time(program, answering, term="xterm"):
    """Milliseconds from the fork to the first prompt on the screen; a
    terminal that is `answering` replies to each request as it comes."""
    start = time.monotonic()
    terminal = Terminal(program, term)
    answered = 0
    try:
        while terminal.output.find(TYPE_PROMPT) < 0:
            if time.monotonic() - start > 10:
                raise RuntimeError("no first prompt within 10 s")
            terminal.pump(0.05)
            if answering:
                for request, reply in REPLIES.items():
                    count = terminal.output.count(request)
                    for _ in range(count - answered if request == b"\x1b[6n" else 0):
                        terminal.send(reply)
                    if request == b"\x1b[c" and count:
                        terminal.send(reply)
                answered = terminal.output.count(b"\x1b[6n")
        return (time.monotonic() - start) * 1000
    finally:
        os.kill(terminal.pid, 9)
        os.waitpid(terminal.pid, 0)
        os.close(terminal.fd)


def figure_start(program):
    runs = 20
    plain = statistics.median(first_prompt_time(program, False, "dumb") for _ in range(runs))
    silent = statistics.median(first_prompt_time(program, False) for _ in range(runs))
    answering = statistics.median(first_prompt_time(program, True) for _ in range(runs))
    met = max(silent, answering) <= plain + 1
    line("7f", "editor, first prompt",
         "plain %.1f ms; editor, terminal silent %.1f ms, answering %.1f ms" % (plain, silent, answering),
         "<= plain + 1 ms", "met" if met else "MISSED")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: editor_figures.py CCOMMIT")
    program = os.path.abspath(sys.argv[1])
    figures = os.environ.get("BENCH_EDITOR_FIGURES", "start paste keys kinds").split()
    if "start" in figures:
        figure_start(program)
    if "paste" in figures:
        figure_paste(program)
    if "keys" in figures:
        figure_keys(program)
        figure_keys(program, {"KITTY_WINDOW_ID": "1"}, " (kitty)")
    if "kinds" in figures:
        figure_kinds(program)


if __name__ == "__main__":
    main()
