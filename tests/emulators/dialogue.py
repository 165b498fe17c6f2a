"""ccommit's whole dialogue at a terminal emulator, driven as a person types,
with a stand-in `git` that keeps the message it is given.

After every step the screen is compared with the same emulator's own
rendering of the text that canonical echo would have left: a second,
reference terminal of the same emulator and size is given the prompt and
the answer as plain text, and the rows from the prompt's first row on must
be what it shows, with the cursor where its cursor stands after the prompt
and the answer up to the editing position. Each emulator's own widths and
wrapping are so its own oracle.
"""

import os
import re
import shutil
import tempfile
import unicodedata

import terminals

def _expected_texts():
    """The texts the tool shows, from tests/support/expected_texts.hpp (the
    C++ tests' copy): each `inline constexpr ... kName... = "..." "...";`
    by its name, its literals joined and their escapes read."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support",
                          "expected_texts.hpp")
    with open(header, encoding="utf-8") as file:
        source = file.read()
    texts = {}
    for name, literals in re.findall(r"inline constexpr [^=]*?\b(k\w+)(?:\[\])? =\s*((?:\"(?:[^\"\\]|\\.)*\"\s*)+);",
                                     source):
        text = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literals))
        texts[name] = text.replace("\\t", "\t").replace("\\n", "\n")
    return texts


TEXTS = _expected_texts()
# The prompts, as the tool writes them, and the list of types before them.
TYPE_PROMPT = TEXTS["kTypePrompt"]
SCOPE_PROMPT = TEXTS["kScopePrompt"]
SUBJECT_PROMPT = TEXTS["kSubjectPrompt"]
BODY_PROMPT = TEXTS["kBodyPrompt"]
BREAKING_PROMPT = TEXTS["kBreakingPrompt"]
CLOSES_PROMPT = TEXTS["kClosesPrompt"]
CATALOGUE_LIST = TEXTS["kCatalogueList"]
PROMPTS = [TYPE_PROMPT, SCOPE_PROMPT, SUBJECT_PROMPT, BODY_PROMPT, BREAKING_PROMPT, CLOSES_PROMPT]

KEYS = {
    "Left": b"\x1b[D", "Right": b"\x1b[C", "Home": b"\x1b[H", "End": b"\x1b[F",
    "Backspace": b"\x7f", "Enter": b"\r", "C-w": b"\x17", "C-u": b"\x15",
}

STAND_IN_GIT = """#!/bin/sh
# Keeps its arguments and the message file given with -F.
log="$STAND_IN_GIT_LOG"
: > "$log/args"
previous=
for argument in "$@"; do
  printf '%s\\n' "$argument" >> "$log/args"
  [ "$previous" = "-F" ] && cat "$argument" > "$log/message"
  previous=$argument
done
exit 0
"""

WAIT = 10  # seconds for any one state to come


# --- Characters as the editor steps over them --------------------------------

def _joins(previous, character):
    """Whether `character` belongs to the same user-perceived character as
    the text before it, whose last code point is `previous`."""
    code = ord(character)
    return (unicodedata.category(character) in ("Mn", "Me")
            or 0xFE00 <= code <= 0xFE0F or code == 0x200D
            or 0x1F3FB <= code <= 0x1F3FF
            or previous == "\u200d")


def graphemes(text):
    """`text` cut into user-perceived characters, for the texts of these
    tests: marks, selectors, skin tones and joined emoji stay with what they
    follow; regional indicators pair up."""
    units = []
    for character in text:
        regional = 0x1F1E6 <= ord(character) <= 0x1F1FF
        if units and _joins(units[-1][-1], character):
            units[-1] += character
        elif (units and regional and len(units[-1]) == 1
              and 0x1F1E6 <= ord(units[-1]) <= 0x1F1FF):
            units[-1] += character
        else:
            units.append(character)
    return units


def escaped(unit):
    """The escaped form the editor shows a character in, code point by code
    point: "\\u200d", "\\U0001fae8"."""
    return "".join(f"\\u{ord(c):04x}" if ord(c) <= 0xFFFF else f"\\U{ord(c):08x}"
                   for c in unit)


class Answer:
    """The answer being edited as the editor should hold it: characters and
    the cursor's place among them."""

    def __init__(self):
        self.units = []
        self.cursor = 0

    @property
    def text(self):
        return "".join(self.units)

    def before_cursor(self):
        return "".join(self.units[:self.cursor])

    def at_cursor(self):
        return self.units[self.cursor] if self.cursor < len(self.units) else None

    def type(self, text):
        # What is typed may join the character before the cursor (the second
        # half of a flag).
        before = graphemes(self.before_cursor() + text)
        self.units = before + self.units[self.cursor:]
        self.cursor = len(before)

    def press(self, key):
        if key == "Left":
            self.cursor = max(0, self.cursor - 1)
        elif key == "Right":
            self.cursor = min(len(self.units), self.cursor + 1)
        elif key == "Home":
            self.cursor = 0
        elif key == "End":
            self.cursor = len(self.units)
        elif key == "Backspace":
            if self.cursor:
                del self.units[self.cursor - 1]
                self.cursor -= 1
        elif key == "C-u":
            del self.units[:self.cursor]
            self.cursor = 0
        else:
            raise ValueError(f"the model has no key {key}")


# --- Steps of a case ----------------------------------------------------------

class Type:
    def __init__(self, text):
        self.text = text

    def __str__(self):
        return f"type {self.text!r}"


class Press:
    def __init__(self, key, times=1):
        self.key, self.times = key, times

    def __str__(self):
        return f"press {self.key}" + (f" x{self.times}" if self.times > 1 else "")


class Resize:
    def __init__(self, columns, rows):
        self.columns, self.rows = columns, rows

    def __str__(self):
        return f"resize to {self.columns}x{self.rows}"


class Case:
    """A case: which question is answered with `steps` (the questions
    before it get fixed answers, those after it are left empty), the size of
    the terminal, and whether the answer is taller than the screen (then the
    screen shows a window of its rows)."""

    def __init__(self, name, question, steps, columns=80, rows=24, tall=False):
        self.name, self.question, self.steps = name, question, steps
        self.columns, self.rows, self.tall = columns, rows, tall


# --- Running a case -----------------------------------------------------------

class Failure(AssertionError):
    pass


def prompt_rows(snapshot, prompt):
    """The indexes of `lines` that start with `prompt` (its first eight
    characters, which tell each prompt from the others)."""
    start = prompt[:8]
    return [i for i, line in enumerate(snapshot.lines) if line.startswith(start)]


def session_environment(scratch, term, variables):
    """Makes the folders of a session in `scratch` (a stand-in git in bin,
    home, tmp, log for what the stand-in records, work) and returns the
    environment a person's session there has, with `variables` on top."""
    directory = os.path.join(scratch, "bin")
    for name in ("bin", "home", "tmp", "log", "work"):
        os.makedirs(os.path.join(scratch, name), exist_ok=True)
    git = os.path.join(directory, "git")
    with open(git, "w") as out:
        out.write(STAND_IN_GIT)
    os.chmod(git, 0o755)
    return {
        "PATH": f"{directory}:/usr/bin:/bin",
        "HOME": os.path.join(scratch, "home"),
        "TMPDIR": os.path.join(scratch, "tmp"),
        "LANG": "C.UTF-8",
        "LC_ALL": "C.UTF-8",
        "TERM": term,
        "STAND_IN_GIT_LOG": os.path.join(scratch, "log"),
        **variables,
    }


def committed_message(scratch):
    """The message the stand-in git was given in the session of `scratch`,
    or None when it was not run."""
    try:
        with open(os.path.join(scratch, "log", "message"), encoding="utf-8") as file:
            return file.read()
    except FileNotFoundError:
        return None


class Dialogue:
    """ccommit in one emulator, with the reference terminals to judge it."""

    def __init__(self, driver, command, case, variables=None, wait=None):
        self.driver = driver
        self.command = command
        self.case = case
        self.variables = variables or {}
        self.wait = wait or WAIT
        self.scratch = tempfile.mkdtemp(prefix="ccommit-dialogue-")
        self.columns, self.rows = case.columns, case.rows
        self.references = {}
        self.rendered = {}
        self.drawn_as_nothing = {}
        self.resized = False

    def close(self):
        for reference in self.references.values():
            reference.close()
        self.references.clear()
        shutil.rmtree(self.scratch, ignore_errors=True)

    # The reference terminal of the current size.
    def reference(self):
        size = (self.columns, self.rows)
        if size not in self.references:
            self.references[size] = self.driver.reference(*size)
        return self.references[size]

    def render(self, text):
        """What the reference terminal of the current size shows for `text`
        written afresh, as the editor shows it (see shown); each text is
        written once."""
        key = (self.columns, self.rows, text)
        if key not in self.rendered:
            self.rendered[key] = self.reference().show(self.shown(text).encode())
        return self.rendered[key]

    def shown(self, text):
        """`text` with each character that this terminal draws in no cell
        (tmux, for one its C library does not know) escaped, as the editor
        shows it where the terminal measured it so."""
        return "".join(escaped(unit) if self.draws_nothing(unit[0]) else unit
                       for unit in graphemes(text))

    def draws_nothing(self, character):
        """Whether the terminal draws `character` in no cell: written alone
        from a row's start, it leaves the reference's cursor there. Asked
        only of the pictographs beyond the Basic Multilingual Plane, which
        are the characters terminals' width tables may not know yet."""
        if ord(character) < 0x1F000:
            return False
        if character not in self.drawn_as_nothing:
            drawn = self.reference().show(character.encode())
            self.drawn_as_nothing[character] = (drawn.x, drawn.y - drawn.top) == (0, 0)
        return self.drawn_as_nothing[character]

    def environment(self):
        return session_environment(self.scratch, self.driver.term(), self.variables)

    def message(self):
        return committed_message(self.scratch)

    # --- What the screen must show ---------------------------------------

    def expected_cursor(self, text_before, next_unit):
        """Where the cursor may stand before `next_unit` (a character, or
        None at the end) once `text_before` is written: where the
        reference's cursor stands then, or where that character starts when
        it is written too. The two differ after a full row: the reference's
        cursor waits at the row's end for the next character (pending wrap),
        where an editor may show it at the next row's start instead."""
        first = self.render(text_before)
        then = self.render(text_before + (next_unit if next_unit is not None else " "))
        places = [(first.x, first.y)]
        if then.y > first.y:
            places.append((0, then.y))  # the character went to the next row
        return places

    def check_edited(self, prompt, answer, what):
        """Waits until the screen shows `prompt` and the answer as the
        reference does, with the cursor in place; raises Failure if not."""
        expected = terminals.trimmed(self.render(prompt + answer.text).lines)
        places = self.expected_cursor(prompt + answer.before_cursor(), answer.at_cursor())
        last = {}

        def shown(snapshot):
            last["why"] = self.judge(snapshot, prompt, expected, places)
            return last["why"] is None

        self.wait_for_screen(shown, last, expected, places, what)

    def wait_for_screen(self, shown, last, expected, places, what):
        """Waits until `shown(snapshot)` holds; raises Failure with the last
        reason it gave (in `last["why"]`) and what was expected if not."""
        try:
            self.driver.wait_until(shown, self.wait, what)
        except terminals.TimedOut as timed_out:
            raise Failure(f"{what}: {last.get('why')}\n"
                          f"expected rows (reference):\n{show_rows(expected)}\n"
                          f"expected cursor: {show_places(places)} of them\n{timed_out}")

    def judge(self, snapshot, prompt, expected, places):
        """None when `snapshot` shows `expected` (rows of the reference from
        the prompt's first row) with the cursor at one of `places` (column,
        row) of them; else why not. The screen's rows from the prompt's on are the reference's,
        and blank after them. An answer taller than the screen shows a run
        of the reference's rows (a window): the screen is that run, however
        far from the prompt it starts."""
        found = prompt_rows(snapshot, prompt)
        if len(found) > 1:
            return f"the prompt stands on {len(found)} rows: {found}"
        rows = len(snapshot.rows)
        if found and found[0] >= snapshot.top:
            starts = [found[0] - snapshot.top]  # the screen's row of the prompt
            firsts = [0]
        elif not self.case.tall:
            return "the prompt's first row is not on the screen"
        elif found:
            starts, firsts = [0], [snapshot.top - found[0]]
        else:
            starts, firsts = [0], range(len(expected))
        for start, first in ((s, f) for s in starts for f in firsts):
            visible = snapshot.rows[start:]
            window = (expected[first:] + [""] * rows)[:len(visible)]
            if len(expected) - first > len(visible) and not self.case.tall:
                return "the answer does not fit below the prompt"
            if visible != window:
                continue
            at = (snapshot.x, snapshot.y - snapshot.top - start + first)
            if at not in places:
                return (f"the cursor stands at column {at[0]}, row {at[1]} of the reference's "
                        f"rows; it should be at {show_places(places)}")
            return None
        if firsts == [0]:
            return "the rows from the prompt differ from the reference's"
        return "the screen is no run of the reference's rows"

    def check_transcript(self, conversation, prompt, what):
        """After Enter: the terminal reads as canonical echo leaves it, the
        rows that scrolled off included: `conversation` (all that was shown
        and typed, lines ended with CR LF) written into the reference once,
        with the cursor after it. After a resize, whose rewrapping of the
        old rows is the emulator's own, the rows from `prompt` (the last
        question answered) on are compared with the reference's for the
        prompt, the answer and what follows them."""
        if self.resized:
            text = conversation[conversation.rindex(prompt):]
            first_row = lambda snapshot: prompt_rows(snapshot, prompt)  # noqa: E731
        else:
            text = conversation
            first_row = lambda snapshot: [0]  # noqa: E731
        expected = terminals.trimmed(self.render(text).lines)
        places = self.expected_cursor(text, None)
        last = {}

        def shown(snapshot):
            found = prompt_rows(snapshot, prompt)
            if len(found) != 1:
                last["why"] = f"the prompt stands on {len(found)} rows: {found}"
                return False
            start = first_row(snapshot)[0]
            if terminals.trimmed(snapshot.lines[start:]) != expected:
                last["why"] = "the rows differ from the reference's"
                return False
            if (snapshot.x, snapshot.y - start) not in places:
                last["why"] = (f"the cursor stands at column {snapshot.x}, row "
                               f"{snapshot.y - start}; it should be at {show_places(places)}")
                return False
            return True

        self.wait_for_screen(shown, last, expected, places, what)

    # --- The dialogue ----------------------------------------------------

    def run(self):
        """Runs the case; raises Failure at the first difference."""
        case = self.case
        self.driver.start(self.command, self.environment(), case.columns, case.rows,
                          os.path.join(self.scratch, "work"))
        given = {TYPE_PROMPT: "3", SCOPE_PROMPT: "ui", SUBJECT_PROMPT: "s"}
        answers = {}
        # What canonical echo would have left on the terminal.
        conversation = CATALOGUE_LIST.replace("\n", "\r\n") + PROMPTS[0]
        for index, prompt in enumerate(PROMPTS):
            next_prompt = PROMPTS[index + 1] if index + 1 < len(PROMPTS) else None
            answer = Answer()
            self.check_edited(prompt, answer, f"the prompt {prompt!r}")
            if prompt == case.question:
                for step in case.steps:
                    self.step(step, answer)
                    self.check_edited(prompt, answer, f"after '{step}' at {prompt!r}")
            else:
                answer.type(given.get(prompt, ""))
                if answer.text:
                    self.driver.send(answer.text.encode())
                    self.check_edited(prompt, answer, f"the answer {answer.text!r}")
            answers[prompt] = answer.text
            self.driver.send(KEYS["Enter"])
            conversation += answer.text + "\r\n"
            if next_prompt:
                conversation += "\r\n" + next_prompt
                self.check_transcript(conversation, prompt, f"after Enter at {prompt!r}")
        status = terminals.wait_until(self.driver.ended, lambda s: s is not None, self.wait,
                                      "the tool to end")
        if status != 0:
            raise Failure(f"the tool ended with status {status}")
        expected = expected_message(answers)
        message = self.message()
        if message != expected:
            raise Failure(f"the message committed is {message!r}; expected {expected!r}")

    def step(self, step, answer):
        if isinstance(step, Type):
            answer.type(step.text)
            self.driver.send(step.text.encode())
        elif isinstance(step, Press):
            for _ in range(step.times):
                answer.press(step.key)
            self.driver.send(KEYS[step.key] * step.times)
        elif isinstance(step, Resize):
            self.columns, self.rows = step.columns, step.rows
            self.resized = True
            self.driver.resize(step.columns, step.rows)
        else:
            raise TypeError(step)


def expected_message(answers):
    message = f"docs({answers[SCOPE_PROMPT]}): {answers[SUBJECT_PROMPT]}\n\n"
    if answers[BODY_PROMPT]:
        message += answers[BODY_PROMPT] + "\n\n"
    if answers[BREAKING_PROMPT]:
        message += "BREAKING CHANGE: " + answers[BREAKING_PROMPT] + "\n\n"
    if answers[CLOSES_PROMPT]:
        message += "Closes fix " + answers[CLOSES_PROMPT]
    return message


def show_places(places):
    return " or ".join(f"column {x}, row {y}" for x, y in places)


def show_rows(rows):
    return "\n".join(f"{i:>4}|{row}" for i, row in enumerate(rows))


def run_case(driver, command, case, variables=None, wait=None):
    """Runs `case` with `command` (ccommit, or a stand-in) in `driver`, with
    `variables` added to its environment; returns None when it passed, or
    what went wrong. Stops the driver."""
    dialogue = Dialogue(driver, command, case, variables, wait)
    try:
        dialogue.run()
        return None
    except (Failure, terminals.TimedOut) as failure:
        return str(failure)
    finally:
        dialogue.close()
        driver.stop()
