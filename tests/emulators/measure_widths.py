"""Measures, in every emulator configuration,
how far each character of width_probe.py moves the cursor, what the terminal
answers to ESC [ ? 2027 $ p and ESC [ c, and whether it reflows wrapped rows
when it gets narrower and wider. Writes a Markdown table.

Usage: /usr/bin/python3 measure_widths.py [OUTPUT.md]   (default: stdout)
"""

import json
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import terminals  # noqa: E402
import emulators  # noqa: E402

PROBE = os.path.join(HERE, "width_probe.py")


def shown(text):
    """A reply with its control characters spelt out."""
    return "".join(f"\\x{ord(c):02x}" if ord(c) < 0x20 else c for c in text).replace(
        "\\x1b", "ESC ").replace("|", "\\|")


def probe_in(driver, scratch):
    results = os.path.join(scratch, f"probe-{time.monotonic_ns()}.json")
    environment = dict(terminals.plain_environment(scratch), TERM=driver.term())
    driver.start(["/usr/bin/python3", PROBE, results], environment, 80, 24, scratch)
    driver.wait_until(lambda s: any("probe done" in line for line in s.lines), 60,
                      "the probe to finish")
    with open(results) as file:
        return json.load(file)


WRAPPED = b"abcdefghij" * 3  # 30 columns: two rows at 20


def reflow_of(reference):
    """How a terminal 20 columns wide shows 30 letters after it gets 15 and
    then 40 columns wide: with the cursor below them, and with the cursor
    still at their end (as while an answer is edited)."""
    verdicts = []
    for after, where in ((b"\r\n", "cursor below"), (b"", "cursor at the end")):
        reference.resize(20, 6)
        reference.show(WRAPPED + after)
        reference.resize(15, 6)
        narrow = reference.write(b"")
        reference.resize(40, 6)
        wide = reference.write(b"")
        narrower = "reflows" if narrow.rows[:2] == ["abcdefghijabcde", "fghijabcdefghij"] else "cuts"
        wider = "rejoins" if WRAPPED.decode() in wide.rows else "keeps rows"
        verdicts.append(f"{where}: narrower {narrower} {trimmed_rows(narrow)}, "
                        f"wider {wider} {trimmed_rows(wide)}")
    return "; ".join(verdicts)


def trimmed_rows(snapshot):
    return terminals.trimmed(snapshot.rows)


def main():
    scratch = tempfile.mkdtemp(prefix="ccommit-widths-")
    found = []  # (terminal, configuration, probe results, reflow)
    try:
        for emulator, configuration in emulators.ALL:
            try:
                driver = emulators.driver(emulator, configuration)
            except terminals.Skip as why:
                print(f"{emulator} {configuration}: {why}", file=sys.stderr)
                continue
            try:
                results = probe_in(driver, scratch)
                reference = driver.reference(20, 6)
                reflow = reflow_of(reference)
            finally:
                driver.stop()
            found.append((driver.name, configuration, results, reflow))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    samples = found[0][2]["samples"]
    out = ["# Columns each character moves the cursor, by terminal", "",
           "Measured by tests/emulators/measure_widths.py: CR, the character, ESC [ 6 n; "
           "the answer's column less one.", ""]
    out.append("| character | " + " | ".join(f"{n} {c}" for n, c, _, _ in found) + " |")
    out.append("|---|" + "---|" * len(found))
    for i, sample in enumerate(samples):
        cells = [str(f[2]["samples"][i]["advance"]) for f in found]
        out.append(f"| {sample['text']} {sample['name']} | " + " | ".join(cells) + " |")
    out += ["", "## Raw answers", "",
            "| terminal | cursor-position answer for the first character | "
            "ESC [ ? 2027 $ p then ESC [ c |", "|---|---|---|"]
    for name, configuration, results, _ in found:
        out.append(f"| {name} {configuration} | {shown(results['samples'][0]['reply'])} | "
                   f"{shown(results['mode_2027_and_attributes'])} |")
    out += ["", "## Wrapped rows on a resize", "",
            "30 letters written at 20 columns, then 15 columns, then 40.", "",
            "| terminal | what happened |", "|---|---|"]
    for name, configuration, _, reflow in found:
        out.append(f"| {name} {configuration} | {reflow} |")
    text = "\n".join(out) + "\n"
    if len(sys.argv) > 1:
        with open(sys.argv[1], "w") as file:
            file.write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    emulators.prepare_display()
    main()
