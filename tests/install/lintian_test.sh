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

# Status 1 means tags at or above the --fail-on levels; anything else but 0
# means lintian itself failed.
status=0
lintian --display-info --fail-on error,warning "$deb" >"$scratch/lintian" 2>&1 || status=$?
echo "lintian $(basename "$deb"):"
sed 's/^/    /' "$scratch/lintian"
case $status in
  0 | 1) ;;
  *) fail "lintian failed to run (status $status)" ;;
esac
if grep -Eq '^[EW]: ' "$scratch/lintian" || [ "$status" -ne 0 ]; then
  fail "lintian reports errors or warnings (above)"
fi
echo "PASS: no lintian error or warning in $(basename "$deb")"
