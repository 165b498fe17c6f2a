#!/bin/sh
# cpack -G DEB builds a package named ccommit at the project's version that
# depends on git and holds what an install holds, laid out as Debian wants
# it: compressed manual pages, the zsh completion where Debian's zsh looks,
# the licence as a machine-readable copyright file and a compressed
# changelog whose latest entry is this version. The package is only unpacked
# into a scratch folder, never installed.
# Usage: debian_package_test.sh CPACK BUILD_DIR VERSION MANDIR LICENSE
set -u
. "${0%/*}/common.sh"
[ $# -eq 5 ] || fail "usage: $0 CPACK BUILD_DIR VERSION MANDIR LICENSE"
cpack=$1 build=$2 version=$3 mandir=$4 license=$5
[ -x "$cpack" ] || command -v "$cpack" >/dev/null 2>&1 || skip "cpack is not available"
command -v dpkg-deb >/dev/null 2>&1 || skip "dpkg-deb is not installed"
command -v gzip >/dev/null 2>&1 || skip "gzip is not installed"
make_scratch
build_deb "$cpack" "$build"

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

dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x failed"
LC_ALL=C sort >"$scratch/expected-tree" <<LIST
usr/bin/ccommit
usr/bin/git-ccommit -> ccommit
usr/$mandir/man1/ccommit.1.gz
usr/$mandir/man1/git-ccommit.1.gz -> ccommit.1.gz
usr/share/bash-completion/completions/ccommit
usr/share/bash-completion/completions/git-ccommit -> ccommit
usr/share/doc/ccommit/changelog.gz
usr/share/doc/ccommit/copyright
usr/share/fish/vendor_completions.d/ccommit.fish
usr/share/fish/vendor_completions.d/git-ccommit.fish -> ccommit.fish
usr/share/fish/vendor_conf.d/ccommit.fish
usr/share/fish/vendor_functions.d/__ccommit_wants_option.fish
usr/share/zsh/vendor-completions/_git-ccommit
LIST
list_tree "$scratch/root" >"$scratch/actual-tree"
diff -u "$scratch/expected-tree" "$scratch/actual-tree" >"$scratch/tree-diff" ||
  { show "$scratch/tree-diff"; fail "the package does not hold what it should (diff above)"; }

# The manual page is the source page, compressed.
gzip -dc "$scratch/root/usr/$mandir/man1/ccommit.1.gz" >"$scratch/page" 2>/dev/null ||
  fail "ccommit.1.gz is not gzip data"
grep -q '^\.TH CCOMMIT 1 ' "$scratch/page" || fail "ccommit.1.gz does not hold the manual page"

# The copyright file is in the machine-readable format and holds the
# licence of LICENSE, word for word.
copyright=$scratch/root/usr/share/doc/ccommit/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$copyright" ||
  { show "$copyright"; fail "the copyright file is not in the machine-readable format"; }
holder=$(sed -n 's/^Copyright (c) //p' "$license")
grep -qx "Copyright: $holder" "$copyright" || { show "$copyright"; fail "the copyright file lacks \"$holder\""; }
sed '1,/^Copyright (c) /d' "$license" | sed '/./,$!d' >"$scratch/licence-text"
# The text is the paragraph after the last "License: Expat" line.
awk '/^License: Expat$/ { start = NR } { line[NR] = $0 } END { for (i = start + 1; i <= NR; i++) print line[i] }' \
  "$copyright" | sed 's/^ //; s/^\.$//' >"$scratch/packaged-text"
diff -u "$scratch/licence-text" "$scratch/packaged-text" >"$scratch/licence-diff" ||
  { show "$scratch/licence-diff"; fail "the licence in the copyright file differs from LICENSE"; }

# The changelog's latest entry is this version of this package.
gzip -dc "$scratch/root/usr/share/doc/ccommit/changelog.gz" >"$scratch/changelog" 2>/dev/null ||
  fail "changelog.gz is not gzip data"
first=$(sed -n 1p "$scratch/changelog")
case $first in
  "ccommit ($version) "*) ;;
  *) fail "the changelog starts with \"$first\", not with an entry for ccommit $version" ;;
esac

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
