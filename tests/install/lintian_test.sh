#!/bin/sh
# lintian finds no error and no warning in the Debian package that
# cpack -G DEB builds. Its whole output, info tags included, is shown.
# Usage: lintian_test.sh CPACK BUILD_DIR
set -u
. "${0%/*}/common.sh"
[ $# -eq 2 ] || fail "usage: $0 CPACK BUILD_DIR"
cpack=$1 build=$2
[ -x "$cpack" ] || command -v "$cpack" >/dev/null 2>&1 || skip "cpack is not available"
command -v dpkg-deb >/dev/null 2>&1 || skip "dpkg-deb is not installed"
command -v lintian >/dev/null 2>&1 || skip "lintian is not installed"
make_scratch
build_deb "$cpack" "$build"

# With --fail-on, status 2 means tags at those levels and 1 that lintian
# itself failed; older lintian, without --fail-on, gives 1 for errors and 2
# when it fails. The E: and W: lines count in any case.
if lintian --help 2>/dev/null | grep -q -- --fail-on; then
  fail_on=--fail-on=error,warning found=2
else
  fail_on= found=1
fi
status=0
lintian --display-info $fail_on "$deb" >"$scratch/lintian" 2>&1 || status=$?
echo "lintian $(basename "$deb"):"
sed 's/^/    /' "$scratch/lintian"
[ "$status" -eq 0 ] || [ "$status" -eq "$found" ] || fail "lintian failed to run (status $status)"
if grep -Eq '^[EW]: ' "$scratch/lintian" || [ "$status" -ne 0 ]; then
  fail "lintian reports errors or warnings (above)"
fi
echo "PASS: no lintian error or warning in $(basename "$deb")"
