#!/bin/sh
# cmake --install into a scratch prefix gives bin/ccommit, the relative link
# bin/git-ccommit that makes "git ccommit" work, the manual page under both
# names, the completion scripts and nothing else; "man -w" finds the page
# under both names and "git ccommit --help" shows it. A staged install
# (DESTDIR) puts the same tree under the stage.
# Usage: install_tree_test.sh CMAKE BUILD_DIR BINDIR MANDIR DATADIR
set -u
. "${0%/*}/common.sh"
[ $# -eq 5 ] || fail "usage: $0 CMAKE BUILD_DIR BINDIR MANDIR DATADIR"
cmake=$1 build=$2 bindir=$3 mandir=$4 datadir=$5  # all used by check_tree
command -v git >/dev/null 2>&1 || skip "git is not installed"
make_scratch

prefix=$scratch/prefix
install_build "$build" "$cmake" "$prefix"
check_tree "$prefix"

# git finds git-ccommit on PATH and runs it with its path as argv[0].
status=0
(cd "$scratch" && PATH="$prefix/$bindir:$PATH" isolated_git ccommit -h >"$scratch/out" 2>"$scratch/err") ||
  status=$?
[ "$status" -eq 0 ] || { show "$scratch/err"; fail "git ccommit -h exited with $status, expected 0"; }
[ -s "$scratch/out" ] && { show "$scratch/out"; fail "git ccommit -h wrote to standard output"; }
check_usage "$scratch/err" "$prefix/$bindir/git-ccommit"

# A staged install keeps the links relative, so the tree works once moved.
DESTDIR=$scratch/stage "$cmake" --install "$build" --prefix /opt/ccommit >"$scratch/stage.log" 2>&1 ||
  { show "$scratch/stage.log"; fail "cmake --install with DESTDIR failed"; }
check_tree "$scratch/stage/opt/ccommit"

# The manual, as "man" and as "git help" (which "git ccommit --help" runs)
# find it. No user's settings take part: no MANPAGER, no git configuration.
command -v man >/dev/null 2>&1 || skip "man is not installed (the rest passed)"
unset MANPAGER MANOPT GIT_PAGER
for name in ccommit git-ccommit; do
  path=$(MANPATH=$prefix/$mandir man -w "$name" 2>"$scratch/err") ||
    { show "$scratch/err"; fail "man -w $name finds no page in $prefix/$mandir"; }
  case $path in
    "$prefix/$mandir/man1/"*) ;;
    *) fail "man -w $name gives \"$path\", not a page in $prefix/$mandir/man1" ;;
  esac
done
status=0
(cd "$scratch" && PATH="$prefix/$bindir:$PATH" MANPATH=$prefix/$mandir PAGER=cat MANWIDTH=80 \
  isolated_git ccommit --help >"$scratch/help" 2>"$scratch/err") || status=$?
[ "$status" -eq 0 ] || { show "$scratch/err"; fail "git ccommit --help exited with $status"; }
grep -q '^CCOMMIT(1) ' "$scratch/help" && grep -q 'git ccommit \[-amend\] \[-S\]' "$scratch/help" ||
  { show "$scratch/help"; show "$scratch/err"; fail "git ccommit --help does not show the manual page"; }

echo "PASS: installed tree in $prefix"
