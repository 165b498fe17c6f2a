#!/bin/sh
# cpack -G DEB builds a package named ccommit at the project's version that
# depends on git and holds the program, its git-ccommit link and the manual
# page. The package is only unpacked into a scratch folder, never installed.
# Usage: debian_package_test.sh CPACK BUILD_DIR VERSION MANDIR
set -u
. "${0%/*}/common.sh"
[ $# -eq 4 ] || fail "usage: $0 CPACK BUILD_DIR VERSION MANDIR"
cpack=$1 build=$2 version=$3 mandir=$4
[ -x "$cpack" ] || command -v "$cpack" >/dev/null 2>&1 || skip "cpack is not available"
command -v dpkg-deb >/dev/null 2>&1 || skip "dpkg-deb is not installed"
make_scratch

(cd "$scratch" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package") \
  >"$scratch/cpack.log" 2>&1 || { show "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
set -- "$scratch"/package/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { show "$scratch/cpack.log"; fail "expected one .deb, found: $*"; }
deb=$1

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ccommit ] || fail "Package is \"$(field Package)\", expected ccommit"
[ "$(field Version)" = "$version" ] || fail "Version is \"$(field Version)\", expected $version"
depends=$(field Depends)
printf '%s\n' "$depends" | tr ',' '\n' | grep -Eq '^ *git( |$)' ||
  fail "Depends is \"$depends\", which lacks git"
case $(field Maintainer) in
  *@*) ;;
  *) fail "Maintainer \"$(field Maintainer)\" has no e-mail address" ;;
esac

dpkg-deb -c "$deb" >"$scratch/contents" || fail "dpkg-deb -c failed"
for entry in "./usr/bin/ccommit" "./usr/bin/git-ccommit -> ccommit" "./usr/$mandir/man1/ccommit.1"; do
  grep -q " $entry\$" "$scratch/contents" || { show "$scratch/contents"; fail "package lacks $entry"; }
done

dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x failed"
program=$scratch/root/usr/bin/ccommit
status=0
"$program" -author >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
[ "$status" -eq 0 ] || { show "$scratch/err"; fail "packaged ccommit -author exited with $status"; }
grep -q '^welcome to our website ' "$scratch/out" || { show "$scratch/out"; fail "no developer screen"; }
status=0
"$scratch/root/usr/bin/git-ccommit" -h >/dev/null 2>"$scratch/err" </dev/null || status=$?
[ "$status" -eq 0 ] || { show "$scratch/err"; fail "packaged git-ccommit -h exited with $status"; }
check_usage "$scratch/err" "$scratch/root/usr/bin/git-ccommit"

echo "PASS: $(basename "$deb")"
