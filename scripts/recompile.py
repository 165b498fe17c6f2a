"""Compiles every C++ file of src/, tests/ and fuzz/ again, with the flags the
build gives it (read from a configured tree's compile_commands.json), for
another target: the compiler and the host-only flags (sanitizers, debug
information, outputs and dependency files) are replaced by the command
given after "--". Fails when a file of those folders is not in the build,
so that none goes unchecked. Used by scripts/portability-check.

Usage: recompile.py --root SOURCE_DIR --commands compile_commands.json
                    --jobs N --log FILE --objects DIR -- COMPILER [ARGS...]

The objects are written to DIR (zig's driver has no -fsyntax-only).
"""

import argparse
import concurrent.futures
import json
import pathlib
import shlex
import subprocess
import sys

FOLDERS = ("src", "tests", "fuzz")
# Code that must not compile: the check that the layers hold.
NOT_COMPILED = ("tests/layering/",)
# Flags with the value that follows them, and flags of the host build alone.
DROPPED_WITH_VALUE = {"-o", "-MT", "-MF", "-MQ"}
DROPPED = {"-c", "-MD", "-MMD", "-g"}
DROPPED_PREFIXES = ("-fsanitize", "-fno-sanitize")


def target_arguments(command, file):
    words = shlex.split(command)[1:]
    kept = []
    skip_next = False
    for word in words:
        if skip_next:
            skip_next = False
        elif word in DROPPED_WITH_VALUE:
            skip_next = True
        elif word in DROPPED or word.startswith(DROPPED_PREFIXES) or word == file:
            pass
        else:
            kept.append(word)
    return kept


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, type=pathlib.Path)
    parser.add_argument("--commands", required=True, type=pathlib.Path)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--log", required=True, type=pathlib.Path)
    parser.add_argument("--objects", required=True, type=pathlib.Path)
    parser.add_argument("--folders", default=",".join(FOLDERS),
                        help="comma-separated folders to compile (default: all three)")
    parser.add_argument("compiler", nargs="+")
    options = parser.parse_args()
    root = options.root.resolve()

    folders = tuple(f"{folder}/" for folder in options.folders.split(","))
    per_file = {}
    for entry in json.loads(options.commands.read_text()):
        path = pathlib.Path(entry["directory"], entry["file"]).resolve()
        try:
            relative = path.relative_to(root).as_posix()
        except ValueError:
            continue  # GoogleTest's own sources, or generated files
        if relative.startswith(folders) and not relative.startswith(NOT_COMPILED):
            command = entry.get("command") or shlex.join(entry["arguments"])
            per_file.setdefault(relative, (entry["directory"], command, entry["file"]))

    tracked = subprocess.run(
        ["git", "-C", str(root), "ls-files", "--", *(f"{folder}*.cpp" for folder in folders)],
        capture_output=True, text=True, check=True).stdout.split()
    missing = [f for f in tracked if f not in per_file and not f.startswith(NOT_COMPILED)]
    if missing:
        print("not built, so not checked: " + " ".join(missing), file=sys.stderr)
        return 1

    def compile_one(relative):
        directory, command, file = per_file[relative]
        output = options.objects.resolve() / (relative + ".o")
        output.parent.mkdir(parents=True, exist_ok=True)
        arguments = options.compiler + target_arguments(command, file) + ["-c", file, "-o", str(output)]
        done = subprocess.run(arguments, cwd=directory, capture_output=True, text=True)
        return relative, done.returncode, done.stdout + done.stderr, arguments

    failed = []
    with open(options.log, "w") as log, concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        for relative, status, output, arguments in pool.map(compile_one, sorted(per_file)):
            log.write(f"--- {relative}: {shlex.join(arguments)}\n{output}")
            log.flush()
            if status != 0:
                failed.append(relative)
                print(f"--- {relative} does not compile:\n{output}", file=sys.stderr, end="")
    print(f"{len(per_file) - len(failed)} of {len(per_file)} files compiled ({options.log})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
