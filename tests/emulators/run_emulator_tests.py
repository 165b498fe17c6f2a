"""Runs the cases of cases.py in one emulator configuration.

Usage: /usr/bin/python3 run_emulator_tests.py EMULATOR CONFIGURATION CCOMMIT [CASE...]
       /usr/bin/python3 run_emulator_tests.py --harness EMULATOR CONFIGURATION
       /usr/bin/python3 run_emulator_tests.py --list

--harness checks the harness itself: canonical_tool.py, whose screen is
right by construction, must pass the cases it can run, and each of its
faults must fail them, for the reason that the fault should give.

Prints a line for each case and "N passed, N failed" at the end; exits 0
when every case passed or failed by a fault of the terminal's own that
cases.KNOWN_FAULTS names, 1 when one failed otherwise, and 77 (skipped) when
the emulator is not installed, except under CI=true, where that fails.
"""

import os
import signal
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import cases  # noqa: E402
import dialogue  # noqa: E402
import emulators  # noqa: E402
import terminals  # noqa: E402


def main(arguments):
    if arguments[:1] == ["--list"]:
        for emulator, configuration in emulators.ALL:
            print(emulator, configuration)
        return 0
    harness = arguments[:1] == ["--harness"]
    if harness:
        arguments = arguments[1:] + [CANONICAL_TOOL]
    if len(arguments) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    emulator, configuration, ccommit = arguments[:3]
    chosen = [cases.BY_NAME[name] for name in arguments[3:]] or cases.CASES
    if emulator not in emulators.DRIVERS:
        print(f"no emulator {emulator}; there are {', '.join(emulators.DRIVERS)}",
              file=sys.stderr)
        return 2
    emulators.prepare_display(emulator)
    try:
        emulators.driver(emulator, configuration).stop()
    except terminals.Skip as why:
        terminals.skip_or_fail(str(why))

    # (case, command, variables, wait, the reason it must fail for or None)
    runs = [(case, [ccommit], {}, None, None) for case in chosen]
    if emulator in cases.INHERITED_IN and not arguments[3:]:
        runs += [(cases.BY_NAME[cases.INHERITED_CASE], [ccommit], variables, None, None)
                 for variables in cases.INHERITED_VARIABLES]
    if harness:
        canonical = ["/usr/bin/python3", CANONICAL_TOOL]
        runs = [(case, canonical, {}, None, None) for case in cases.HARNESS_CASES]
        runs += [(cases.HARNESS_CASES[0], canonical, {"CANONICAL_TOOL_FAULT": fault}, 3, reason)
                 for fault, reason in FAULTS.items()]

    report = os.environ.get("CCOMMIT_WIDTH_REPORT")
    if report and not harness:
        print(width_report(emulators.driver(emulator, configuration), report), flush=True)

    passed = failed = known_faults = 0
    started = time.monotonic()
    for case, command, variables, wait, reason in runs:
        case_started = time.monotonic()
        failure = dialogue.run_case(emulators.driver(emulator, configuration), command, case,
                                    variables, wait)
        took = time.monotonic() - case_started
        if reason is not None:
            name = f"{case.name} with {variables}"
            if failure is None:
                failed += 1
                print(f"FAILED  {name}: passed; the harness missed the fault", flush=True)
            elif reason not in failure:
                failed += 1
                print(f"FAILED  {name}: failed, but not for {reason!r}:\n{indent(failure)}",
                      flush=True)
            else:
                passed += 1
                print(f"ok      {name} fails as it should ({took:.1f} s)", flush=True)
        elif failure is None:
            passed += 1
            known = cases.KNOWN_FAULTS.get((emulator, case.name))
            note = f" (listed as the terminal's own fault: {known})" if known else ""
            print(f"ok      {label(case, variables)} ({took:.1f} s){note}", flush=True)
        elif (emulator, case.name) in cases.KNOWN_FAULTS:
            known_faults += 1
            print(f"known   {case.name} ({took:.1f} s): the terminal's own fault: "
                  f"{cases.KNOWN_FAULTS[(emulator, case.name)]}\n{indent(failure)}", flush=True)
        else:
            failed += 1
            print(f"FAILED  {label(case, variables)} ({took:.1f} s)\n{indent(failure)}", flush=True)
    print(f"{emulator} {configuration}: {time.monotonic() - started:.1f} s")
    print(f"{passed} passed, {failed} failed, {known_faults} failed by the terminal's own fault")
    return 1 if failed else 0


def label(case, variables):
    """The case's name, with the variables it ran with, if any."""
    return f"{case.name} with {variables}" if variables else case.name


def width_report(driver, program):
    """What the terminal told the editor's width probe (the program that
    CCOMMIT_WIDTH_REPORT names asks it): each sample's measure, the widths
    taken from them, the measures nothing explains."""
    with tempfile.TemporaryDirectory(prefix="ccommit-width-report-") as scratch:
        results = os.path.join(scratch, "report")
        environment = dict(terminals.plain_environment(scratch), TERM=driver.term())
        try:
            driver.start([program, results], environment, 80, 24, scratch)
            driver.wait_until(lambda s: any("width report done" in line for line in s.lines),
                              30, "the width report")
            with open(results) as text:
                return indent("the terminal's answers to the width probe:\n" + text.read())
        except (terminals.TimedOut, OSError) as error:
            return indent(f"no width report: {error}")
        finally:
            driver.stop()


CANONICAL_TOOL = os.path.join(HERE, "canonical_tool.py")

# The faults of canonical_tool.py and what the harness must say of each.
FAULTS = {
    "second-copy": "the prompt stands on 2 rows",
    "shifted": "the cursor stands at column 31",
    "message": "the message committed is",
}


def indent(text):
    return "\n".join("        " + line for line in text.splitlines())


if __name__ == "__main__":
    # Ended by ctest's time limit: the drivers' clean-up still runs, so that
    # no screen session or X server outlives the test.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main(sys.argv[1:]))
