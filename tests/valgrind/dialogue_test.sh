#!/bin/sh
# One whole dialogue under valgrind, ending in a real commit in a scratch
# repository: valgrind reports no error and no definite leak, ccommit exits
# with 0 and the commit holds the composed message.
# Usage: dialogue_test.sh CCOMMIT
set -u
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
show() { [ -s "$1" ] && sed 's/^/    /' "$1" >&2; return 0; }
[ $# -eq 1 ] || fail "usage: $0 CCOMMIT"
ccommit=$1
[ -x "$ccommit" ] || fail "no program $ccommit"
command -v valgrind >/dev/null 2>&1 || { echo "SKIP: valgrind is not installed" >&2; exit 77; }
command -v git >/dev/null 2>&1 || { echo "SKIP: git is not installed" >&2; exit 77; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ccommit-valgrind.XXXXXX") || fail "mktemp -d failed"
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' HUP INT TERM
# git reads no configuration but the repository's own.
HOME=$scratch/home GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null TMPDIR=$scratch
export HOME GIT_CONFIG_NOSYSTEM GIT_CONFIG_GLOBAL TMPDIR
mkdir -p "$HOME"
repo=$scratch/repo
git init -q "$repo" &&
  git -C "$repo" config user.name "Valgrind Gate" &&
  git -C "$repo" config user.email "gate@example.org" &&
  git -C "$repo" config commit.gpgsign false &&
  echo "checked" >"$repo/file.txt" &&
  git -C "$repo" add file.txt || fail "cannot set up a git repository"

printf '%s\n' feat valgrind 'run the whole dialogue' 'Every answer, then git.' \
  'nothing changes for callers' '#7' >"$scratch/answers"
printf '%s\n' 'feat(valgrind): run the whole dialogue' '' 'Every answer, then git.' '' \
  'BREAKING CHANGE: nothing changes for callers' '' 'Closes fix #7' >"$scratch/expected"

status=0
(cd "$repo" && valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
  --show-leak-kinds=definite --trace-children=no --log-file="$scratch/valgrind.log" \
  "$ccommit" <"$scratch/answers" >"$scratch/output" 2>&1) || status=$?

git -C "$repo" log -1 --format=%B >"$scratch/message" 2>/dev/null || : >"$scratch/message"
# git log ends the message with an empty line.
sed -e '${/^$/d;}' "$scratch/message" >"$scratch/message-trimmed"
problem=
if [ "$status" -eq 99 ]; then problem="valgrind reported errors"
elif [ "$status" -ne 0 ]; then problem="ccommit exited with $status"
elif ! cmp -s "$scratch/expected" "$scratch/message-trimmed"; then
  problem="the commit was not made with the composed message"
fi
if [ -n "$problem" ]; then
  echo "--- valgrind log:" >&2; show "$scratch/valgrind.log"
  echo "--- ccommit output:" >&2; show "$scratch/output"
  echo "--- last commit message:" >&2; show "$scratch/message"
  fail "$problem"
fi
grep -E 'ERROR SUMMARY|definitely lost' "$scratch/valgrind.log"
echo "PASS: a whole dialogue under valgrind, commit made, no errors"
