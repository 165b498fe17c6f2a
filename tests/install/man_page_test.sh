#!/bin/sh
# The manual page formats without a warning of groff (Linux's man) or of
# mandoc's lint (the man of macOS and the BSDs), carries the project's
# version and documents every option in the program's usage listing.
# Usage: man_page_test.sh CCOMMIT MAN_PAGE VERSION
set -u
. "${0%/*}/common.sh"
[ $# -eq 3 ] || fail "usage: $0 CCOMMIT MAN_PAGE VERSION"
program=$1 page=$2 version=$3
make_scratch

grep -q "^\\.TH CCOMMIT 1 .*\"ccommit $version\"" "$page" ||
  fail "the .TH line of $page does not name ccommit $version"

"$program" -h 2>"$scratch/usage" >/dev/null || fail "$program -h failed"
options=$(sed -n 's/^  -\([^[:space:]]*\).*/\1/p' "$scratch/usage")
[ -n "$options" ] || { show "$scratch/usage"; fail "no options in the usage listing"; }
sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" >"$scratch/options"
for option in $options h; do
  option=${option#-}
  grep -Eq "^\\.BR? \\\\-$option( |\$)" "$scratch/options" ||
    fail "OPTIONS of $page does not describe -$option"
done

formatters=0
if command -v mandoc >/dev/null 2>&1; then
  formatters=$((formatters + 1))
  mandoc -Tlint "$page" >"$scratch/lint" 2>&1
  [ -s "$scratch/lint" ] && { show "$scratch/lint"; fail "mandoc -Tlint reports on $page"; }
fi
if command -v groff >/dev/null 2>&1; then
  formatters=$((formatters + 1))
  groff -ww -man -Tutf8 "$page" >/dev/null 2>"$scratch/warnings" || fail "groff failed"
  [ -s "$scratch/warnings" ] && { show "$scratch/warnings"; fail "groff warns about $page"; }
fi
[ "$formatters" -eq 2 ] || skip "groff or mandoc is not installed (the rest passed)"

echo "PASS: $page"
