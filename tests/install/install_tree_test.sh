#!/bin/sh
# cmake --install into a scratch prefix gives bin/ccommit, the relative link
# bin/git-ccommit that makes "git ccommit" work, and the manual page; a
# staged install (DESTDIR) puts the same tree under the stage.
# Usage: install_tree_test.sh CMAKE BUILD_DIR BINDIR MANDIR
set -u
. "${0%/*}/common.sh"
[ $# -eq 4 ] || fail "usage: $0 CMAKE BUILD_DIR BINDIR MANDIR"
cmake=$1 build=$2 bindir=$3 mandir=$4
command -v git >/dev/null 2>&1 || skip "git is not installed"
make_scratch

# Checks the installed tree under $1.
check_tree() {
  [ -f "$1/$bindir/ccommit" ] && [ -x "$1/$bindir/ccommit" ] || fail "no executable $1/$bindir/ccommit"
  [ -L "$1/$bindir/git-ccommit" ] || fail "$1/$bindir/git-ccommit is not a symbolic link"
  target=$(readlink "$1/$bindir/git-ccommit")
  [ "$target" = ccommit ] || fail "$1/$bindir/git-ccommit points to \"$target\", expected \"ccommit\""
  [ -s "$1/$mandir/man1/ccommit.1" ] || fail "no manual page $1/$mandir/man1/ccommit.1"
}

prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { show "$scratch/install.log"; fail "cmake --install --prefix failed"; }
check_tree "$prefix"

# git finds git-ccommit on PATH and runs it with its path as argv[0].
status=0
(cd "$scratch" && PATH="$prefix/$bindir:$PATH" isolated_git ccommit -h >"$scratch/out" 2>"$scratch/err") ||
  status=$?
[ "$status" -eq 0 ] || { show "$scratch/err"; fail "git ccommit -h exited with $status, expected 0"; }
[ -s "$scratch/out" ] && { show "$scratch/out"; fail "git ccommit -h wrote to standard output"; }
check_usage "$scratch/err" "$prefix/$bindir/git-ccommit"

# A staged install keeps the link relative, so the tree works once moved.
DESTDIR=$scratch/stage "$cmake" --install "$build" --prefix /opt/ccommit >"$scratch/stage.log" 2>&1 ||
  { show "$scratch/stage.log"; fail "cmake --install with DESTDIR failed"; }
check_tree "$scratch/stage/opt/ccommit"

echo "PASS: installed tree in $prefix"
