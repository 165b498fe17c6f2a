"""The cases that every emulator configuration runs: one table."""

from dialogue import BODY_PROMPT, SUBJECT_PROMPT, Case, Press, Resize, Type

# One of each kind of character whose width terminals disagree on or that
# is more than one code point.
EMOJI = {
    "heart_with_selector": "\u2764\ufe0f",
    "grinning_face": "\U0001F600",
    "thumbs_up_skin_tone": "\U0001F44D\U0001F3FD",
    "family_joined": "\U0001F468\u200d\U0001F469\u200d\U0001F467",
    "flag": "\U0001F1E8\U0001F1F3",
    "e_combining_acute": "e\u0301",
}


def emoji_case(name, emoji):
    """The emoji among ASCII and CJK, passed over both ways, erased and
    typed again."""
    return Case(f"emoji_{name}", SUBJECT_PROMPT, [
        Type("ab界" + emoji + "中c"),
        Press("Left", 2),   # before 中
        Press("Left"),      # before the emoji
        Press("Right"),     # after it
        Press("Left"),
        Press("Right", 2),  # after 中
        Press("Left"),
        Press("Backspace"),  # the emoji goes
        Type(emoji),
        Press("End"),
        Type("!"),
    ])


# A pictograph of each Unicode version from 6.0 to 15.0, in order (6.0,
# 6.1, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0 twice, 15.0 twice):
# terminals draw those newer than their width table in one column.
EMOJI_BY_VERSION = "😁 😀 🖖 🤔 🤣 🤩 🥺 🦩 🥲 🫠 🫡 🩷 🪿"

# Past the end of the first row after the body's 32-column prompt at 80
# columns: 75 columns, typed a key at a time.
KEY_BY_KEY = "修复登录问题abc" * 5

# 60 CJK characters: three rows at 50 columns, four at 40.
CJK_60 = "登录页面记住我选项修复" * 5 + "附带测试用"

# Three rows and more at 60 columns after the body's 32-column prompt.
WRAPPED = "登录页的“记住我”选项……在 Safari 中不生效—已修复·附测试 " * 3

# Taller than a screen of 8 rows of 40 columns.
TALL = "".join(f"第{i}段：修复“登录”问题……" for i in range(1, 21))

CASES = [
    Case("chinese_ambiguous_punctuation", SUBJECT_PROMPT, [
        Type("修复“登录”问题……"),
        Press("Left", 3),
        Press("Backspace"),
        Type("的显示"),
        Press("Right"),
        Type("—"),
        Press("Home"),
        Press("Right", 2),
        Type("·"),
    ]),
] + [emoji_case(name, emoji) for name, emoji in EMOJI.items()] + [
    Case("wrapped_answer_resized", BODY_PROMPT, [
        Type(WRAPPED),
        Press("Left", 30),
        Resize(43, 24),
        Type("界"),
        Press("Backspace", 2),
        Resize(71, 24),
        Type("“新”"),
        Press("End"),
        Type("尾"),
    ], columns=60),
    # The first half of a flag alone on the screen until the second comes.
    Case("flag_typed_an_indicator_at_a_time", SUBJECT_PROMPT, [
        Type("ab界"),
        Type("\U0001F1E8"),
        Type("\U0001F1F3"),
        Type("中c"),
        Press("Left", 2),
        Type("\U0001F1EF"),
        Type("\U0001F1F5"),
        Press("Left"),
        Press("Backspace"),
    ]),
    Case("emoji_of_each_unicode_version", SUBJECT_PROMPT, [
        Type(EMOJI_BY_VERSION),
        Press("Left", 25),  # to the start, over each emoji and space
        Press("Right", 9),   # after the 9.0 one
        Press("Backspace"),  # which goes
        Type("🤣"),
        Press("End"),
        Type("!"),
    ]),
    # What comes right after a selector or a combining mark erased, with the
    # cursor moved there: the character before keeps them.
    Case("marks_before_an_erase", SUBJECT_PROMPT, [
        Type("a\u2764\ufe0f be\u0301 c"),
        Press("Left", 4),    # after the space that follows the heart
        Press("Backspace"),  # which goes
        Press("Right", 3),   # after the space that follows the accent
        Press("Backspace"),
        Press("End"),
        Type("!"),
    ]),
    # Pictographs that are CJK symbols, wide since long before emoji were:
    # two columns also where emoji are one.
    Case("cjk_symbols_also_pictographs", SUBJECT_PROMPT, [
        Type("\u3030\u303d\u3297ab"),
        Press("Left", 2),
        Type("Z"),
        Press("Home"),
        Type("Y"),
    ]),
    # Widened with the cursor on the answer's second row: Konsole keeps
    # only the line's first row, rewrapped, with the cursor on it.
    Case("widened_with_the_cursor_on_the_second_row", BODY_PROMPT, [
        Type("abcdefghij" * 12),
        Press("Left", 20),
        Resize(100, 24),
        Type("Z"),
        Press("End"),
        Type("!"),
    ]),
    Case("typed_key_by_key_then_shrunk", BODY_PROMPT,
         [Type(key) for key in KEY_BY_KEY] + [
             Resize(50, 24),
             Type("界"),
             Press("End"),
             Type("尾"),
         ]),
] + [
    Case(f"cjk_60_left_10_shrunk_to_{columns}", BODY_PROMPT, [
        Type(CJK_60),
        Press("Left", 10),
        Resize(columns, 24),
        Type("界"),
        Press("End"),
        Type("尾"),
    ]) for columns in (50, 40)
] + [
    Case("narrow_edit_widen_end_narrow", BODY_PROMPT, [
        Type(CJK_60),
        Resize(50, 24),
        Press("Home"),
        Press("Right", 3),
        Type("改"),
        Resize(80, 24),
        Press("End"),
        Resize(50, 24),
        Type("尾"),
    ]),
    Case("tall_answer_edited_near_its_start", BODY_PROMPT, [
        Type(TALL),
        Press("Home"),
        Press("Right", 5),
        Press("Backspace"),
        Type("改“过”"),
        Press("Right", 3),
    ], columns=40, rows=8, tall=True),
    # Typed in pieces, the window moves down over the answer as it grows.
    Case("tall_answer_typed_in_pieces", BODY_PROMPT,
         [Type(TALL[i:i + len(TALL) // 4]) for i in range(0, len(TALL), len(TALL) // 4)],
         columns=40, rows=8, tall=True),
]

BY_NAME = {case.name: case for case in CASES}

# Variables that a program started from inside another terminal inherits
# (a shell in Emacs term, GNU screen or Vim's terminal): where the terminal
# answers what it is, they must change nothing. Each is run with the
# resize case in these emulators.
INHERITED_VARIABLES = [
    {"INSIDE_EMACS": "28.2,term:0.96"},
    {"STY": "4242.pts-0.host"},
    {"VIM_TERMINAL": "900"},
]
INHERITED_CASE = "wrapped_answer_resized"
INHERITED_IN = ("xtermjs", "tmux")

# For checking the harness itself with canonical_tool.py, whose screen is
# right by construction: only typing, which canonical mode echoes.
HARNESS_CASES = [
    Case("typed_text", SUBJECT_PROMPT, [Type("修复“登录”问题……界👍🏽é 😀")]),
    Case("typed_tall", BODY_PROMPT, [Type(TALL)], columns=40, rows=8, tall=True),
]


# (emulator, case) that fail by a fault of the terminal itself, which no
# program inside it can mend, and why. Such a failure is reported, and does
# not fail the run.
KNOWN_FAULTS = {
    ("emacs-term", name):
        "Emacs term puts a wide character that starts at a row's last column on that row, "
        "one column past its end, then counts the row as two: its own rendering of the plain "
        "text (the reference) loses the text written after that row"
    for name in ("wrapped_answer_resized", "tall_answer_edited_near_its_start",
                 "tall_answer_typed_in_pieces", "typed_key_by_key_then_shrunk")
} | {
    ("emacs-term", "narrow_edit_widen_end_narrow"):
        "Emacs term moves the cursor down a row as soon as a wide character fills a row's last "
        "column, and still wraps the next character onto the row after that (an ASCII "
        "character there leaves the wrap pending, as every other terminal does): CR then goes "
        "to the row below the full one, and every move up from there is a row short",
}
