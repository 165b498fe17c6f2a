"""Runs inside a terminal and asks it how far each of a few characters moves
the cursor: for each, CR, the character and a cursor-position request
(ESC [ 6 n); the column of the answer less one is the advance. Then sends
ESC [ ? 2027 $ p and ESC [ c and keeps whatever comes back, raw.

Writes what it found as JSON to the file named by its first argument.
"""

import json
import os
import select
import sys
import termios
import time
import tty

SAMPLES = [
    ("U+201C left double quotation mark (ambiguous)", "\u201c"),
    ("U+2026 ellipsis", "\u2026"),
    ("U+2014 em dash", "\u2014"),
    ("U+00B7 middle dot", "\u00b7"),
    ("U+2764 U+FE0F heart with emoji selector", "\u2764\ufe0f"),
    ("U+1F600 grinning face", "\U0001F600"),
    ("U+1F44D U+1F3FD thumbs up, skin tone", "\U0001F44D\U0001F3FD"),
    ("man ZWJ woman ZWJ girl", "\U0001F468\u200d\U0001F469\u200d\U0001F467"),
    ("U+1F1E8 U+1F1F3 flag CN", "\U0001F1E8\U0001F1F3"),
    ("e U+0301 combining acute", "e\u0301"),
    ("U+754C CJK ideograph", "\u754c"),
    # A pictograph of each Unicode version from 6.0 to 15.0.
    ("U+1F601 (Unicode 6.0)", "\U0001F601"),
    ("U+1F596 (7.0)", "\U0001F596"),
    ("U+1F914 (8.0)", "\U0001F914"),
    ("U+1F923 (9.0)", "\U0001F923"),
    ("U+1F929 (10.0)", "\U0001F929"),
    ("U+1F97A (11.0)", "\U0001F97A"),
    ("U+1F9A9 (12.0)", "\U0001F9A9"),
    ("U+1F972 (13.0)", "\U0001F972"),
    ("U+1FAE0 (14.0)", "\U0001FAE0"),
    ("U+1FAE1 (14.0)", "\U0001FAE1"),
    ("U+1FA77 (15.0)", "\U0001FA77"),
    ("U+1FABF (15.0)", "\U0001FABF"),
]


def read_until(fd, done, seconds):
    """Reads from `fd` until `done(data)` holds or `seconds` pass."""
    data = b""
    deadline = time.monotonic() + seconds
    while not done(data):
        left = deadline - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            chunk = os.read(fd, 1024)
            if not chunk:
                break
            data += chunk
    return data


def cursor_column(fd, out):
    out.write(b"\x1b[6n")
    out.flush()
    reply = read_until(fd, lambda d: d.endswith(b"R"), 5)
    try:
        return int(reply.rsplit(b";", 1)[1][:-1]), reply
    except (IndexError, ValueError):
        return None, reply


def main():
    fd = sys.stdin.fileno()
    out = sys.stdout.buffer
    saved = termios.tcgetattr(fd)
    tty.setraw(fd)
    found = {"samples": []}
    try:
        for name, text in SAMPLES:
            out.write(b"\r\x1b[2K" + text.encode())
            column, reply = cursor_column(fd, out)
            found["samples"].append({
                "name": name, "text": text,
                "advance": None if column is None else column - 1,
                "reply": reply.decode("latin-1")})
        out.write(b"\r\x1b[2K\x1b[?2027$p\x1b[c")
        out.flush()
        # The device-attributes answer (ESC [ ? ... c) ends what comes back.
        replies = read_until(fd, lambda d: d.rstrip().endswith(b"c") and b"\x1b[?" in d, 5)
        found["mode_2027_and_attributes"] = replies.decode("latin-1")
        out.write(b"\r\x1b[2Kprobe done\r\n")
        out.flush()
    finally:
        termios.tcsetattr(fd, termios.TCSADRAIN, saved)
    with open(sys.argv[1] + ".new", "w") as results:
        json.dump(found, results, ensure_ascii=False, indent=1)
    os.rename(sys.argv[1] + ".new", sys.argv[1])


if __name__ == "__main__":
    main()
