"""A stand-in for ccommit that asks the same questions but reads each answer
in canonical mode, so that the terminal driver's echo is all that is shown:
what the emulator tests' oracle expects by its making. It lets the harness
be checked against a program whose screen is right by construction, and,
with CANONICAL_TOOL_FAULT set, against one that is wrong in a known way:

  second-copy   after each answer, the prompt and answer are written again
  shifted       the cursor moves one column right after each prompt
  message       the subject committed has an "x" more than was typed
  asks          asks the terminal where its cursor is and for its
                attributes, and reads the answers as typed text
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import dialogue  # noqa: E402

TYPES = ["feat", "fix", "docs", "style", "refactor", "perf", "test", "chore"]


def main():
    fault = os.environ.get("CANONICAL_TOOL_FAULT", "")
    out = sys.stdout
    if fault == "asks":
        out.write("\x1b[6n\x1b[c")
    out.write(dialogue.CATALOGUE_LIST)
    answers = {}
    for index, prompt in enumerate(dialogue.PROMPTS):
        if index:
            out.write("\n")
        out.write(prompt)
        if fault == "shifted":
            out.write("\x1b[C")
        out.flush()
        answer = sys.stdin.readline().rstrip("\n")
        if fault == "second-copy":
            out.write(prompt + answer + "\n")
        answers[prompt] = answer
    kind = answers[dialogue.TYPE_PROMPT]
    answers[dialogue.TYPE_PROMPT] = TYPES[int(kind) - 1] if kind.isdigit() else kind
    if fault == "message":
        answers[dialogue.SUBJECT_PROMPT] += "x"
    message = dialogue.expected_message(answers).replace("docs(", answers[dialogue.TYPE_PROMPT] + "(", 1)
    with tempfile.NamedTemporaryFile("w", delete=False, suffix=".txt") as file:
        file.write(message)
    try:
        return subprocess.call(["git", "commit", "-F", file.name])
    finally:
        os.unlink(file.name)


if __name__ == "__main__":
    sys.exit(main())
