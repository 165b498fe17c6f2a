"""ccommit's conversation with a terminal that is slow, silent or odd, and
with a user who types on: a plain pseudo-terminal driven from here, no
emulator.

The tool may ask the terminal where its cursor is (ESC [ 6 n), for its
attributes (ESC [ c) or for a mode (ESC [ ? 2027 $ p). Here, case by case,
no answer ever comes, or the answers come only after keys of the first
answer have been typed (this file makes them up), or only once the last
answer is in, cut in two with the rest late, after a key that reads like
one of them, after Ctrl-Z, or while the window is resized. Every way, the
first prompt must come without any answer, the answers typed must be
committed exactly, no answer may show up in the message, among the typed
text, echoed on the screen or as input left for whatever runs after the
tool, and what was typed after the last answer must be left for it, byte
for byte.

Usage: /usr/bin/python3 quiet_terminal_test.py CCOMMIT
Prints a line for each case and "N passed, N failed"; exits 1 when one failed.
The harness is checked too: canonical_tool.py must pass the plain cases,
and must fail the late one when it asks and reads the answers as typed text.
"""

import os
import re
import shutil
import signal
import sys
import tempfile
import threading
import time
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import dialogue  # noqa: E402
import terminals  # noqa: E402

WAIT = 10

# Before the tool, the shell may write text on the row where it starts;
# after it, it notes how the tool ended and what input it left unread
# (with no wait: MIN 0, TIME 0), in hexadecimal. The tool runs as a job
# (set -m), so that Ctrl-Z stops it, and is brought back with fg, as at
# an interactive shell, once the file GO_ON is made. With HOLD_AFTER set,
# the shell reads what is left only once GO_ON is made.
AFTER_THE_TOOL = ('set -m; printf "%s" "$BEFORE_THE_TOOL"; "$@"; status=$?; '
                  'while [ "$status" -gt 128 ] && [ "$(kill -l "$status")" = TSTP ]; do '
                  'printf "\\nTOOL-STOPPED\\n"; '
                  'until [ -e "$GO_ON" ]; do sleep 0.01; done; rm "$GO_ON"; '
                  'fg >/dev/null; status=$?; done; '
                  'printf "\\nTOOL-ENDED %s\\n" "$status"; '
                  'if [ -n "$HOLD_AFTER" ]; then until [ -e "$GO_ON" ]; do sleep 0.01; done; fi; '
                  'stty -icanon -echo min 0 time 0; '
                  'printf "LEFT-IN-INPUT:[%s]\\n" "$(od -An -tx1 | tr -d " \\n")"')
SHELL = "/bin/bash"

REQUESTS = re.compile(rb"\x1b\[6n|\x1b\[0?c|\x1b\[\?2027\$p")
# The requests, and what moves the cursor before the probe's marks.
REQUESTS_AND_MOVES = re.compile(REQUESTS.pattern + rb"|\r|\x1b\[(\d*)C")
# Answers of a terminal, whole or cut (an ESC taken as a key may leave
# the rest of one as text).
ANSWERS = re.compile(r"\[\d+;\d+R|\[\?[\d;]*c|\[\?2027;\d\$y|\x1b|\d+;\d+R|[\d;]+c")
# An answer echoed by the terminal's own line discipline (^[ for ESC).
ECHOED = re.compile(rb"\^\[\[[\d;?]*")
SHIFT_F3 = b"\x1b[1;2R"  # a key that reads like a cursor position report

# The answers typed: (prompt, keys typed before the terminal's answers, after).
ANSWERS_TYPED = [
    (dialogue.TYPE_PROMPT, "3", ""),
    (dialogue.SCOPE_PROMPT, "u", "i"),
    (dialogue.SUBJECT_PROMPT, "修复“登", "录”问题……👍🏽"),
    (dialogue.BODY_PROMPT, "", ""),
    (dialogue.BREAKING_PROMPT, "", ""),
    (dialogue.CLOSES_PROMPT, "", ""),
]
MESSAGE = "docs(ui): 修复“登录”问题……👍🏽\n\n"


def answers_to(requests):
    """What a terminal answers to `requests` (bytes holding them), in order:
    cursor positions on row 12 (the probe's marks where the cursor was moved
    right to, from the row's start; the others a column or two further),
    xterm's attributes, mode 2027 not known."""
    out = b""
    moved = None  # columns moved right since the last CR, if any
    for number, match in enumerate(REQUESTS_AND_MOVES.finditer(requests)):
        request = match.group(0)
        if request == b"\r":
            moved = None
        elif request.endswith(b"C"):
            moved = (moved or 0) + int(match.group(1) or b"1")
        elif request == b"\x1b[6n":
            out += b"\x1b[12;%dR" % (1 + moved if moved else 2 + number % 2)
        elif request.endswith(b"c"):
            out += b"\x1b[?1;2c"
        else:
            out += b"\x1b[?2027;0$y"
    return out


class Case:
    """How the terminal answers and what the user does around it.

    answers: "never"; "after_keys" (once the first answer's first keys are
    typed); "at_the_end" (once the last answer is in and the tool waits).
    cut: each answer comes in two pieces, the second 150 ms late.
    look_alike: a key that reads like an answer is typed before the answers.
    stop: Ctrl-Z is pressed before the answers come; the tool is continued
    once it has stopped.
    terminate: the tool is sent SIGTERM before the answers come: nothing is
    committed, and nothing of the answers is left or shown.
    resize: the window is resized while the tool waits at the end.
    typed_after: typed right after the last Enter, in the same write.
    before: text the shell writes on the row where the tool starts.
    """

    def __init__(self, name, answers, cut=False, look_alike=False, stop=False, resize=False,
                 typed_after=b"", before="", terminate=False):
        self.terminate = terminate
        self.name = name
        self.answers = answers
        self.cut = cut
        self.look_alike = look_alike
        self.stop = stop
        self.resize = resize
        self.typed_after = typed_after
        self.before = before


class Run:
    def __init__(self, command, variables, before, hold_after):
        self.scratch = tempfile.mkdtemp(prefix="ccommit-quiet-")
        environment = dialogue.session_environment(self.scratch, "xterm-256color", variables)
        environment["BEFORE_THE_TOOL"] = before
        environment["HOLD_AFTER"] = "1" if hold_after else ""
        self.go_on = environment["GO_ON"] = os.path.join(self.scratch, "go-on")
        self.process = terminals.PtyProcess([SHELL, "-c", AFTER_THE_TOOL, "sh"] + command,
                                            environment, 80, 24, os.path.join(self.scratch, "work"))
        # Once the terminal has answered, it answers each request that comes
        # after, at once: None before, then how much of its answers it wrote.
        self.answered = None
        self.answering = threading.Lock()
        self.pump = terminals.Pump(self.process, lambda data: self.answer_new())
        self.pump.start()

    def wait_for(self, what, ready):
        return terminals.wait_until(self.pump.output, ready, WAIT, what)

    def tool_pid(self):
        """The tool: the shell's child."""
        shell = self.process.process.pid
        children = f"/proc/{shell}/task/{shell}/children"
        found = terminals.wait_until(lambda: open(children).read().split(), bool, WAIT,
                                     "the tool to start")
        return int(found[0])

    def wait_for_tool(self, what, ready):
        """Waits until `ready` holds of the tool's /proc/PID/stat state and
        wchan (what it waits in)."""
        pid = self.tool_pid()

        def state():
            with open(f"/proc/{pid}/stat") as stat:
                letter = stat.read().rsplit(")", 1)[1].split()[0]
            with open(f"/proc/{pid}/wchan") as wchan:
                return letter, wchan.read()
        return terminals.wait_until(state, lambda s: ready(*s), WAIT, what)

    def send_answers(self, cut):
        """The terminal's answers to every request written so far; cut, the
        last of them is cut after its fourth byte, and its rest comes late."""
        answers = answers_to(self.pump.output())
        if cut:
            at = answers.rindex(b"\x1b") + 4
            self.process.write(answers[:at])
            time.sleep(0.15)  # the terminal's lateness: the stimulus, not a wait for a state
            self.process.write(answers[at:])
        else:
            self.process.write(answers)
        with self.answering:
            self.answered = len(answers)
        self.answer_new()

    def answer_new(self):
        """Answers the requests written since the terminal last answered,
        once it has begun to answer (the rest of the width probe, asked
        once its first answers are in)."""
        with self.answering:
            if self.answered is None:
                return
            answers = answers_to(self.pump.output())
            if len(answers) > self.answered:
                self.process.write(answers[self.answered:])
                self.answered = len(answers)

    def message(self):
        return dialogue.committed_message(self.scratch)

    def close(self):
        self.process.stop()
        self.pump.join(timeout=5)
        shutil.rmtree(self.scratch, ignore_errors=True)


def run_case(command, case, variables=None):
    """Raises AssertionError (or TimedOut) at the first fault; returns notes."""
    run = Run(command, variables or {}, case.before, case.terminate)
    notes = []
    try:
        started = time.monotonic()
        answered = case.answers == "never"
        seen = 0  # bytes of output before the current prompt
        for index, (prompt, before, after) in enumerate(ANSWERS_TYPED):
            # The prompt, drawn after what came before it.
            shown = run.wait_for(f"the prompt {prompt!r}",
                                 lambda out: prompt.encode() in out[seen:])
            seen = shown.index(prompt.encode(), seen) + len(prompt.encode())
            if index == 0:
                notes.append(f"first prompt after {time.monotonic() - started:.2f} s "
                             "with no answer from the terminal")
                if case.look_alike:
                    run.process.write(SHIFT_F3)
            run.process.write(before.encode())
            if case.answers == "after_keys" and not answered and before:
                if case.stop or case.terminate:
                    # Ctrl-Z or SIGTERM, with the answers still to come (once
                    # the keys before it are in: the terminal drops unread
                    # input at Ctrl-Z)
                    run.wait_for(f"the keys {before!r} drawn",
                                 lambda out: before.encode() in out[seen:])
                    if case.stop:
                        run.process.write(b"\x1a")
                    else:
                        os.kill(run.tool_pid(), signal.SIGTERM)
                    time.sleep(0.05)  # the answers' lateness (ssh): the stimulus
                run.send_answers(case.cut)
                answered = True
                if case.terminate:
                    # What the shell then reads, once the tool has ended.
                    run.wait_for("the tool to end", lambda out: b"TOOL-ENDED" in out)
                    open(run.go_on, "w").close()
                    break
                if case.stop:
                    stopped = run.wait_for("the tool to stop and go on",
                                           lambda out: b"TOOL-STOPPED" in out)
                    seen = stopped.index(b"TOOL-STOPPED")
                    open(run.go_on, "w").close()
                    run.wait_for("the answer drawn again",
                                 lambda out: prompt.encode() in out[seen:])
                    notes.append("stopped, and went on with fg")
            run.process.write(after.encode())
            typed = before + after
            if typed:
                run.wait_for(f"the answer {typed!r} drawn",
                             lambda out: typed.encode() in out[seen:])
            seen = len(run.pump.output())
            last = index == len(ANSWERS_TYPED) - 1
            run.process.write(b"\r" + (case.typed_after if last else b""))
        if case.answers == "at_the_end":
            # The tool has drawn the end of its last answer and waits.
            run.wait_for("the last answer ended", lambda out: len(out) > seen)
            run.wait_for_tool("the tool to wait for the answers",
                              lambda state, wchan: state == "S" and "poll" in wchan)
            if case.resize:
                run.process.resize(100, 30)
                run.process.resize(80, 24)
                notes.append("resized while the tool waited")
            run.send_answers(case.cut)
        output = run.wait_for("the tool to end", lambda out: b"LEFT-IN-INPUT:[" in out)
        ended = output[output.rindex(b"TOOL-ENDED"):].decode("utf-8", "replace").replace("\r\n", "\n")
        status = "TOOL-ENDED %d\n" % (128 + signal.SIGTERM if case.terminate else 0)
        assert ended.startswith(status), f"the tool ended so: {ended!r}"
        left = bytes.fromhex(re.search(r"LEFT-IN-INPUT:\[(.*)\]", ended).group(1).strip())
        # (typed in canonical mode, CR is read as LF)
        assert left.replace(b"\r", b"\n") == case.typed_after.replace(b"\r", b"\n"), \
            f"the tool left this input unread: {left!r}; expected {case.typed_after!r}"
        found = ECHOED.search(output)
        assert not found, f"the terminal echoed an answer: {found.group()!r}"
        message = run.message()
        if case.terminate:
            assert message is None, f"ended by a signal, the tool committed {message!r}"
            return notes
        assert message == MESSAGE, f"the message committed is {message!r}; expected {MESSAGE!r}"
        found = ANSWERS.search(message)
        assert not found, f"the message holds a terminal's answer: {found.group()!r}"
        after_end = ended[len(status):ended.index("LEFT-IN-INPUT:[")]
        found = ANSWERS.search(after_end)
        assert not found, f"after the tool ended the terminal echoed {after_end!r}"
        if case.before:
            start = output.index(case.before.encode()) + len(case.before)
            row = output[start:output.index(b"\r\n", start)]
            assert b"\r" not in row and b"\x1b[K" not in row, \
                f"the row that held {case.before!r} was written over: {row!r}"
        return notes
    finally:
        run.close()


CASES = [
    Case("terminal_never_answers", "never"),
    Case("terminal_answers_after_keys", "after_keys"),
    Case("answers_cut_with_the_rest_late", "after_keys", cut=True),
    Case("a_key_like_an_answer_typed_first", "after_keys", look_alike=True),
    Case("stopped_with_answers_to_come", "after_keys", stop=True),
    Case("terminated_with_answers_to_come", "after_keys", terminate=True),
    Case("typed_on_after_the_last_answer", "after_keys", typed_after=b"git push\r"),
    Case("answers_at_the_end", "at_the_end"),
    Case("answers_at_the_end_cut_after_a_resize", "at_the_end", cut=True, resize=True),
    Case("text_on_the_row_before", "never", before="step 3: "),
]


class CursorModel:
    """A terminal that answers cursor-position requests and nothing else,
    as Emacs term and other small terminals do: it follows the column of
    its cursor through what the tool writes, drawing each code point on its
    own (wide and fullwidth ones in two columns, marks, joiners and
    selectors in none, all else in one: a joined family in six columns, a
    skin-toned thumb in four), and answers ESC [ 6 n at once. It never
    answers ESC [ c (nor a mode request)."""

    CSI = re.compile(r"\x1b\[([0-9;?]*)([ -/]*[@-~])")

    def __init__(self, process):
        self.process = process
        self.column = 0
        self.pending = ""
        self.decoder = __import__("codecs").getincrementaldecoder("utf-8")("replace")

    @staticmethod
    def width(character):
        if unicodedata.category(character) in ("Mn", "Me", "Cf") or \
                "\ufe00" <= character <= "\ufe0f":
            return 0
        return 2 if unicodedata.east_asian_width(character) in ("W", "F") else 1

    def feed(self, data):
        text = self.pending + self.decoder.decode(data)
        self.pending = ""
        at = 0
        while at < len(text):
            character = text[at]
            if character == "\x1b":
                found = self.CSI.match(text, at)
                if not found:
                    if len(text) - at < 16:
                        self.pending = text[at:]  # the rest comes with the next piece
                        return
                    at += 1
                    continue
                self.csi(found.group(1), found.group(2))
                at = found.end()
                continue
            if character == "\r":
                self.column = 0
            elif character == "\b":
                self.column = max(0, self.column - 1)
            elif character >= " ":
                self.column += self.width(character)
            at += 1

    def csi(self, parameters, final):
        count = int(parameters) if parameters.isdigit() else 1
        if final == "C":
            self.column += count
        elif final == "D":
            self.column = max(0, self.column - count)
        elif final == "G":
            self.column = count - 1
        elif final == "n" and parameters == "6":
            self.process.write(b"\x1b[12;%dR" % (self.column + 1))


def display_width(text):
    return sum(CursorModel.width(character) for character in text)


def terminal_without_attributes(command, variables=None):
    """The tool at a terminal that answers where its cursor is but never
    its attributes: the widths measured must be used all the same. With the
    family of three joined emoji drawn in six columns, the cursor must stand
    just before it after Left, where the terminal draws it."""
    scratch = tempfile.mkdtemp(prefix="ccommit-quiet-")
    environment = dialogue.session_environment(scratch, "xterm-256color", variables or {})
    process = terminals.PtyProcess(command, environment, 80, 24, os.path.join(scratch, "work"))
    model = CursorModel(process)
    pump = terminals.Pump(process, model.feed)
    pump.start()
    family = "\U0001F468\u200d\U0001F469\u200d\U0001F467"
    try:
        seen = 0
        for prompt, typed in ((dialogue.TYPE_PROMPT, "3"), (dialogue.SCOPE_PROMPT, "ui"),
                              (dialogue.SUBJECT_PROMPT, "ab" + family + "c")):
            out = terminals.wait_until(pump.output, lambda o: prompt.encode() in o[seen:], WAIT,
                                       f"the prompt {prompt!r}")
            seen = out.index(prompt.encode(), seen) + len(prompt.encode())
            process.write(typed.encode())
            terminals.wait_until(pump.output, lambda o: typed.encode() in o[seen:], WAIT,
                                 f"the answer {typed!r} drawn")
            if prompt != dialogue.SUBJECT_PROMPT:
                seen = len(pump.output())
                process.write(b"\r")
        for left, before in ((1, "ab" + family), (2, "ab")):
            process.write(dialogue.KEYS["Left"])
            column = display_width(dialogue.SUBJECT_PROMPT + before)
            try:
                terminals.wait_until(lambda: model.column, lambda c: c == column, WAIT,
                                     f"the cursor after {before!r}")
            except terminals.TimedOut:
                raise AssertionError(
                    f"after Left x{left} the cursor stands at column {model.column}; the "
                    f"terminal draws what follows {before!r} at column {column} (the widths "
                    "measured were not used)")
        process.write(dialogue.KEYS["End"] + b"\r\r\r\r")
        terminals.wait_until(process.ended, lambda s: s is not None, WAIT, "the tool to end")
        message = dialogue.committed_message(scratch)
        expected = f"docs(ui): ab{family}c\n\n"
        assert message == expected, f"the message committed is {message!r}; expected {expected!r}"
        return ["the cursor stood where the terminal draws the family and what follows it"]
    finally:
        process.stop()
        pump.join(timeout=5)
        shutil.rmtree(scratch, ignore_errors=True)

# Answers positions, never attributes (terminal_without_attributes).
WITHOUT_ATTRIBUTES = Case("terminal_never_answers_attributes", "positions")

CANONICAL_TOOL = ["/usr/bin/python3", os.path.join(HERE, "canonical_tool.py")]

# The harness's own check: (command, variables, case, whether it must pass).
HARNESS = [
    (CANONICAL_TOOL, {}, CASES[0], True),
    (CANONICAL_TOOL, {}, CASES[1], True),
    (CANONICAL_TOOL, {}, CASES[6], True),
    (CANONICAL_TOOL, {"CANONICAL_TOOL_FAULT": "asks"}, CASES[1], False),
    # (canonical echo leaves the cursor after what was typed)
    (CANONICAL_TOOL, {}, WITHOUT_ATTRIBUTES, False),
]


def main(arguments):
    if len(arguments) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    runs = [([arguments[0]], {}, case, True) for case in CASES]
    runs.append(([arguments[0]], {}, WITHOUT_ATTRIBUTES, True))
    passed = failed = 0
    for command, variables, case, must_pass in runs + HARNESS:
        name = case.name
        if command == CANONICAL_TOOL:
            name = f"harness: canonical_tool.py {variables or ''} at {name}"
        case_started = time.monotonic()
        try:
            if case is WITHOUT_ATTRIBUTES:
                notes = terminal_without_attributes(command, variables)
            else:
                notes = run_case(command, case, variables)
            failure = None
        except (AssertionError, terminals.TimedOut) as problem:
            failure = str(problem)
        took = time.monotonic() - case_started
        if failure is None and must_pass:
            passed += 1
            print(f"ok      {name} ({took:.1f} s): {'; '.join(notes)}")
        elif failure is not None and not must_pass:
            passed += 1
            print(f"ok      {name} fails as it should ({took:.1f} s): {failure}")
        else:
            failed += 1
            print(f"FAILED  {name}: {failure or 'passed; the harness missed the fault'}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # clean up on ctest's time limit
    sys.exit(main(sys.argv[1:]))
