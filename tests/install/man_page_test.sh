#!/bin/sh
# The manual page formats without a groff warning, carries the project's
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

command -v groff >/dev/null 2>&1 || skip "groff is not installed (the rest passed)"
groff -ww -man -Tutf8 "$page" >/dev/null 2>"$scratch/warnings" || fail "groff failed"
[ -s "$scratch/warnings" ] && { show "$scratch/warnings"; fail "groff warns about $page"; }

echo "PASS: $page"
