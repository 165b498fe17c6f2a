#!/bin/sh
# The linked program needs no shared C++ runtime when CCOMMIT_LINK asks for
# it to be linked in (static-runtime) or for a static program (static, which
# needs no shared library at all); its needed libraries are read from its
# dynamic section with readelf or objdump.
# Usage: runtime_link_test.sh LINK_MODE PROGRAM
set -u
. "${0%/*}/common.sh"
[ $# -eq 2 ] || fail "usage: $0 LINK_MODE PROGRAM"
mode=$1 program=$2
[ -f "$program" ] || fail "no program $program"
make_scratch

if command -v readelf >/dev/null 2>&1; then
  readelf -d "$program" >"$scratch/dynamic" 2>&1 || { show "$scratch/dynamic"; fail "readelf -d failed"; }
  # 0x...01 (NEEDED)  Shared library: [libc.so.6]
  sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p' "$scratch/dynamic" >"$scratch/needed"
elif command -v objdump >/dev/null 2>&1; then
  objdump -p "$program" >"$scratch/dynamic" 2>&1 || { show "$scratch/dynamic"; fail "objdump -p failed"; }
  #   NEEDED               libc.so.6
  awk '$1 == "NEEDED" { print $2 }' "$scratch/dynamic" >"$scratch/needed"
else
  skip "neither readelf nor objdump is installed"
fi

case $mode in
  static)
    [ -s "$scratch/needed" ] && { show "$scratch/needed"; fail "a static program needs shared libraries"; }
    ;;
  static-runtime)
    grep -q 'libc\.so' "$scratch/needed" ||
      { show "$scratch/dynamic"; fail "no needed libraries read (expected libc among them)"; }
    grep -E '^lib(std)?c\+\+' "$scratch/needed" >"$scratch/runtime" &&
      { show "$scratch/needed"; fail "CCOMMIT_LINK=static-runtime, but the program needs a shared C++ runtime"; }
    ;;
  dynamic) ;;
  *) fail "unknown link mode \"$mode\"" ;;
esac
echo "PASS: CCOMMIT_LINK=$mode; needed: $(tr '\n' ' ' <"$scratch/needed")"
