#!/bin/sh
# scripts/install builds ccommit in a build tree of its own and installs into
# a scratch prefix exactly the tree that an install holds, listing every file
# in its manifest; "scripts/install --uninstall" then removes exactly those
# files, leaving what was in the prefix before, and a second one finds
# nothing to remove.
# Usage: install_script_test.sh INSTALL_SCRIPT CMAKE BINDIR MANDIR DATADIR
set -u
. "${0%/*}/common.sh"
[ $# -eq 5 ] || fail "usage: $0 INSTALL_SCRIPT CMAKE BINDIR MANDIR DATADIR"
script=$1 cmake=$2 bindir=$3 mandir=$4 datadir=$5  # all used by check_tree
command -v bash >/dev/null 2>&1 || skip "bash is not installed"
command -v git >/dev/null 2>&1 || skip "git is not installed"
command -v c++ >/dev/null 2>&1 || command -v g++ >/dev/null 2>&1 || skip "no C++ compiler"
make_scratch

# The script finds cmake on PATH.
PATH=$(dirname "$cmake"):$PATH
export PATH
CCOMMIT_INSTALL_BUILD_DIR=$scratch/build
export CCOMMIT_INSTALL_BUILD_DIR
manifest=$scratch/build/install_manifest.txt
prefix=$scratch/prefix

# What was there before stays: a program and a manual page of another
# package, in the directories the install writes to.
mkdir -p "$prefix/$bindir" "$prefix/$mandir/man1" || fail "mkdir failed"
echo other >"$prefix/$bindir/other" && echo other >"$prefix/$mandir/man1/other.1" || fail "cannot write"
bash "$script" "$prefix" >"$scratch/install.log" 2>&1 ||
  { show "$scratch/install.log"; fail "scripts/install $prefix failed"; }
# check_tree wants the install's own entries only.
rm "$prefix/$bindir/other" "$prefix/$mandir/man1/other.1"
check_tree "$prefix"
echo other >"$prefix/$bindir/other" && echo other >"$prefix/$mandir/man1/other.1" || fail "cannot write"

# The manifest lists every file of the tree, by its path.
[ -f "$manifest" ] || fail "no install manifest $manifest"
sed "s|^$prefix/||" "$manifest" | LC_ALL=C sort >"$scratch/listed"
sed 's/ -> .*//' "$scratch/expected-tree" >"$scratch/expected-files"
diff -u "$scratch/expected-files" "$scratch/listed" >"$scratch/manifest-diff" ||
  { show "$scratch/manifest-diff"; fail "the install manifest does not list what was installed"; }

bash "$script" --uninstall >"$scratch/uninstall.log" 2>&1 ||
  { show "$scratch/uninstall.log"; fail "scripts/install --uninstall failed"; }
list_tree "$prefix" >"$scratch/left"
printf '%s\n' "$bindir/other" "$mandir/man1/other.1" | LC_ALL=C sort >"$scratch/expected-left"
diff -u "$scratch/expected-left" "$scratch/left" >"$scratch/left-diff" ||
  { show "$scratch/left-diff"; fail "--uninstall did not remove exactly what was installed"; }

status=0
bash "$script" --uninstall >"$scratch/again.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || { show "$scratch/again.log"; fail "a second --uninstall exited with $status, expected 1"; }
grep -q 'nothing to uninstall' "$scratch/again.log" ||
  { show "$scratch/again.log"; fail "a second --uninstall does not say that nothing is installed"; }

echo "PASS: scripts/install and --uninstall in $prefix"
