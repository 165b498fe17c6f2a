#!/bin/sh
# The linked program needs no shared C++ runtime when CCOMMIT_LINK asks for
# it to be linked in (static-runtime) or for a static program (static, which
# needs no shared library at all); its needed libraries are read from its
# dynamic section with readelf or objdump (ELF), or from its load commands
# with otool -L, llvm-otool or llvm-objdump (Mach-O, macOS). On macOS the C++
# runtime is the system's, as libc is: static-runtime there means no C++
# runtime but the one in /usr/lib.
# Usage: runtime_link_test.sh LINK_MODE PROGRAM
set -u
. "${0%/*}/common.sh"
[ $# -eq 2 ] || fail "usage: $0 LINK_MODE PROGRAM"
mode=$1 program=$2
[ -f "$program" ] || fail "no program $program"
make_scratch

# The magic number: Mach-O's, 64- or 32-bit, in either byte order.
magic=$(od -An -tx1 -N4 "$program" | tr -d ' \n')
case $magic in
  cffaedfe | cefaedfe | feedfacf | feedface) format=macho ;;
  *) format=elf ;;
esac

if [ "$format" = macho ]; then
  lister=
  for candidate in otool llvm-otool llvm-otool-20 llvm-otool-19 llvm-otool-18 llvm-otool-17 \
    llvm-otool-16 llvm-otool-15 llvm-otool-14 llvm-otool-13; do
    command -v "$candidate" >/dev/null 2>&1 && { lister="$candidate -L"; break; }
  done
  if [ -z "$lister" ] && command -v llvm-objdump >/dev/null 2>&1; then
    lister="llvm-objdump --macho --dylibs-used"
  fi
  [ -n "$lister" ] || skip "neither otool, llvm-otool nor llvm-objdump is installed"
  $lister "$program" >"$scratch/dynamic" 2>&1 || { show "$scratch/dynamic"; fail "$lister failed"; }
  # PROGRAM:
  #         /usr/lib/libSystem.B.dylib (compatibility version 1.0.0, ...)
  sed -n 's/^[[:space:]]\{1,\}\([^[:space:]].*\) (compatibility version.*/\1/p' \
    "$scratch/dynamic" >"$scratch/needed"
  case $mode in
    static) fail "macOS has no static programs" ;;
    static-runtime)
      grep -q '^/usr/lib/libSystem' "$scratch/needed" ||
        { show "$scratch/dynamic"; fail "no needed libraries read (expected libSystem among them)"; }
      grep -v '^/usr/lib/' "$scratch/needed" | grep -E '/lib(std)?c\+\+[.0-9]*dylib' >"$scratch/runtime" &&
        { show "$scratch/needed"; fail "CCOMMIT_LINK=static-runtime, but the program needs a C++ runtime not the system's"; }
      ;;
  esac
  echo "PASS: CCOMMIT_LINK=$mode; needed: $(tr '\n' ' ' <"$scratch/needed")"
  exit 0
fi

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
