"""ccommit at a terminal that never answers its requests, and at one that
answers them late: a plain pseudo-terminal driven from here, no emulator.

The tool may ask the terminal where its cursor is (ESC [ 6 n), for its
attributes (ESC [ c) or for a mode (ESC [ ? 2027 $ p). Here either no
answer ever comes, or the answers come only after keys of the first answer
have been typed (this file makes them up: any row and column do). Either
way the first prompt must come without any answer, the answers typed must
be committed exactly, and no answer may show up in the message, among the
typed text, or as input left for whatever runs after the tool.

Usage: /usr/bin/python3 quiet_terminal_test.py CCOMMIT
Prints a line for each case and "N passed, N failed"; exits 1 when one failed.
The harness is checked too: canonical_tool.py must pass both cases, and
must fail the late one when it asks and reads the answers as typed text.
"""

import os
import re
import shutil
import signal
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import dialogue  # noqa: E402
import terminals  # noqa: E402

WAIT = 10

# After the tool, the shell notes how it ended and what input it left
# unread (with no wait: MIN 0, TIME 0), spelt by od.
AFTER_THE_TOOL = ('"$@"; status=$?; printf "\\nTOOL-ENDED %s\\n" "$status"; '
                  'stty -icanon -echo min 0 time 0; '
                  'printf "LEFT-IN-INPUT:[%s]\\n" "$(od -An -c | tr -s " \\n" " ")"')

REQUESTS = re.compile(rb"\x1b\[6n|\x1b\[0?c|\x1b\[\?2027\$p")
# Answers of a terminal, whole or cut (an ESC taken as a key may leave
# the rest of one as text).
ANSWERS = re.compile(r"\[\d+;\d+R|\[\?[\d;]*c|\[\?2027;\d\$y|\x1b")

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
    made-up cursor positions, xterm's attributes, mode 2027 not known."""
    out = b""
    for number, request in enumerate(REQUESTS.findall(requests)):
        if request == b"\x1b[6n":
            out += b"\x1b[%d;%dR" % (12, 31 + number % 3)
        elif request.endswith(b"c"):
            out += b"\x1b[?1;2c"
        else:
            out += b"\x1b[?2027;0$y"
    return out


class Run:
    def __init__(self, command, variables):
        self.scratch = tempfile.mkdtemp(prefix="ccommit-quiet-")
        environment = dialogue.session_environment(self.scratch, "xterm-256color", variables)
        self.process = terminals.PtyProcess(["/bin/sh", "-c", AFTER_THE_TOOL, "sh"] + command,
                                            environment, 80, 24, os.path.join(self.scratch, "work"))
        self.pump = terminals.Pump(self.process, lambda data: None)
        self.pump.start()

    def wait_for(self, what, ready):
        return terminals.wait_until(self.pump.output, ready, WAIT, what)

    def message(self):
        return dialogue.committed_message(self.scratch)

    def close(self):
        self.process.stop()
        self.pump.join(timeout=5)
        shutil.rmtree(self.scratch, ignore_errors=True)


def run_case(command, answers_late, variables=None):
    """Raises AssertionError (or TimedOut) at the first fault; returns notes."""
    run = Run(command, variables or {})
    notes = []
    try:
        started = time.monotonic()
        answered = False
        seen = 0  # bytes of output before the current prompt
        for index, (prompt, before, after) in enumerate(ANSWERS_TYPED):
            # The prompt, drawn after what came before it.
            run.wait_for(f"the prompt {prompt!r}",
                         lambda out: prompt.encode() in out[seen:])
            if index == 0:
                notes.append(f"first prompt after {time.monotonic() - started:.2f} s "
                             "with no answer from the terminal")
            run.process.write(before.encode())
            if answers_late and not answered and before:
                output = run.pump.output()
                requests = REQUESTS.findall(output)
                notes.append(f"the tool's requests: {requests!r}")
                run.process.write(answers_to(output))
                answered = True
            run.process.write(after.encode())
            typed = before + after
            if typed:
                run.wait_for(f"the answer {typed!r} drawn",
                             lambda out: typed.encode() in out[seen:])
            seen = len(run.pump.output())
            run.process.write(b"\r")
        output = run.wait_for("the tool to end", lambda out: b"LEFT-IN-INPUT:[" in out)
        ended = output[output.rindex(b"TOOL-ENDED"):].decode("utf-8", "replace").replace("\r\n", "\n")
        assert ended.startswith("TOOL-ENDED 0\n"), f"the tool ended so: {ended!r}"
        left = re.search(r"LEFT-IN-INPUT:\[(.*)\]", ended).group(1).strip()
        assert left == "", f"the tool left this input unread: {left!r}"
        message = run.message()
        assert message == MESSAGE, f"the message committed is {message!r}; expected {MESSAGE!r}"
        found = ANSWERS.search(message)
        assert not found, f"the message holds a terminal's answer: {found.group()!r}"
        after_end = ended[len("TOOL-ENDED 0\n"):]
        found = ANSWERS.search(after_end)
        assert not found, f"after the tool ended the terminal echoed {after_end!r}"
        return notes
    finally:
        run.close()


CASES = [
    ("terminal_never_answers", False),
    ("terminal_answers_after_keys", True),
]


CANONICAL_TOOL = ["/usr/bin/python3", os.path.join(HERE, "canonical_tool.py")]

# The harness's own check: (command, variables, case, whether it must pass).
HARNESS = [
    (CANONICAL_TOOL, {}, CASES[0], True),
    (CANONICAL_TOOL, {}, CASES[1], True),
    (CANONICAL_TOOL, {"CANONICAL_TOOL_FAULT": "asks"}, CASES[1], False),
]


def main(arguments):
    if len(arguments) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    runs = [([arguments[0]], {}, case, True) for case in CASES]
    passed = failed = 0
    for command, variables, (name, late), must_pass in runs + HARNESS:
        if command == CANONICAL_TOOL:
            name = f"harness: canonical_tool.py {variables or ''} at {name}"
        case_started = time.monotonic()
        try:
            notes = run_case(command, late, variables)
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
