#!/bin/sh
# Runs one libFuzzer target for CCOMMIT_FUZZ_SECONDS (default 60) on a
# scratch copy of its seed corpus, in a work folder that keeps its log and
# whatever it finds (crash-*, leak-*, timeout-*, oom-*) for a look
# afterwards. Fails when the target fails or saves such an input.
# Usage: run_target.sh TARGET SEED_CORPUS WORK_DIR
set -u
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
[ $# -eq 3 ] || fail "usage: $0 TARGET SEED_CORPUS WORK_DIR"
target=$1 seeds=$2 work=$3
seconds=${CCOMMIT_FUZZ_SECONDS:-60}
case $seconds in '' | *[!0-9]*) fail "CCOMMIT_FUZZ_SECONDS is \"$seconds\", not a number of seconds" ;; esac
name=${target##*/}
[ -x "$target" ] || fail "no fuzz target $target"
[ -d "$seeds" ] || fail "no seed corpus $seeds"

rm -rf "$work" && mkdir -p "$work/corpus" || fail "cannot make $work"
cp "$seeds"/* "$work/corpus/" || fail "cannot copy the seeds of $seeds"
status=0
(cd "$work" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -print_final_stats=1 -artifact_prefix="$work/" corpus >log 2>&1) || status=$?

found=$(cd "$work" && ls -d crash-* leak-* timeout-* oom-* 2>/dev/null)
if [ "$status" -ne 0 ] || [ -n "$found" ]; then
  echo "--- the end of the log of $name ($work/log):" >&2
  tail -n 60 "$work/log" >&2
  [ -n "$found" ] && printf -- "--- saved inputs in %s:\n%s\n" "$work" "$found" >&2
  fail "$name exited with $status${found:+ and saved failing inputs}"
fi
executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
echo "PASS: $name: ${executions:-?} inputs in ${seconds}s"
