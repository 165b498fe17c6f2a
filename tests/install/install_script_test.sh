#!/bin/sh
# scripts/install builds ccommit in a build tree of its own and installs into
# a scratch prefix exactly the tree that an install holds, listing every file
# in its manifest; "scripts/install --uninstall" then removes exactly those
# files, leaving what was in the prefix before, and a second one finds
# nothing to remove. A system-wide install (staged) puts each shell's files
# where a new shell looks.
# Usage: install_script_test.sh INSTALL_SCRIPT CMAKE BINDIR MANDIR DATADIR
set -u
. "${0%/*}/common.sh"
[ $# -eq 5 ] || fail "usage: $0 INSTALL_SCRIPT CMAKE BINDIR MANDIR DATADIR"
script=$1 cmake=$2 bindir=$3 mandir=$4 datadir=$5  # all used by check_tree
command -v bash >/dev/null 2>&1 || skip "bash is not installed"
command -v git >/dev/null 2>&1 || skip "git is not installed"
command -v c++ >/dev/null 2>&1 || command -v g++ >/dev/null 2>&1 || skip "no C++ compiler"
make_scratch
# It runs under macOS's /bin/bash too.
check_bash32 "$script"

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

# A system-wide install, staged (DESTDIR): everything but fish's files is
# the usual tree under /usr/local, and each shell's files are where a new
# shell, with no setting of its user, looks. (Debian's fish does not look
# in /usr/local/share/fish; the script then uses fish's own /etc/fish.)
stage=$scratch/stage
DESTDIR=$stage bash "$script" /usr/local >"$scratch/stage.log" 2>&1 ||
  { show "$scratch/stage.log"; fail "DESTDIR=... scripts/install /usr/local failed"; }
list_tree "$stage" >"$scratch/staged"
grep -v '^usr/local/share/fish/' "$scratch/staged" | grep -v '^etc/fish/' >"$scratch/staged-others"
sed 's|^|usr/local/|' "$scratch/expected-tree" | grep -v '^usr/local/share/fish/' >"$scratch/expected-others"
diff -u "$scratch/expected-others" "$scratch/staged-others" >"$scratch/staged-diff" ||
  { show "$scratch/staged-diff"; fail "the staged /usr/local install differs (diff above)"; }
[ "$(grep -c 'fish' "$scratch/staged")" -eq 4 ] || { show "$scratch/staged"; fail "not 4 fish files"; }
# The folder, as installed, of the fish file whose staged path matches $1.
fish_folder() {
  path=$(grep -E -- "$1" "$scratch/staged" | sed 's/ -> .*//')
  [ -n "$path" ] || { show "$scratch/staged"; fail "no fish file matches $1"; }
  dirname "/$path"
}
completions=$(fish_folder '/git-ccommit\.fish -> ccommit\.fish$')
functions=$(fish_folder '/__ccommit_wants_option\.fish$')
conf=$(fish_folder '^([^ ]*/)?(vendor_)?conf\.d/ccommit\.fish$')
zsh_folder=/$(dirname "$(grep '/_git-ccommit$' "$scratch/staged")")
mkdir -p "$scratch/home" || fail "mkdir failed"
if command -v fish >/dev/null 2>&1; then
  # shellcheck disable=SC2016  # fish expands these
  env -i HOME="$scratch/home" PATH="$PATH" fish -c '
    contains -- $argv[1] $fish_complete_path; or echo "completions: $argv[1]"
    contains -- $argv[2] $fish_function_path; or echo "functions: $argv[2]"
    contains -- $argv[3] $__fish_sysconf_dir/conf.d $__fish_vendor_confdirs; or echo "conf.d: $argv[3]"' \
    "$completions" "$functions" "$conf" >"$scratch/fish-misses" 2>&1
  [ -s "$scratch/fish-misses" ] &&
    { show "$scratch/fish-misses"; fail "a new fish does not look where the fish files are"; }
fi
if command -v zsh >/dev/null 2>&1; then
  env -i HOME="$scratch/home" PATH="$PATH" zsh -c 'print -rl -- $fpath' | grep -qxF "$zsh_folder" ||
    fail "a new zsh does not look in $zsh_folder"
fi
DESTDIR=$stage bash "$script" --uninstall >"$scratch/uninstall.log" 2>&1 ||
  { show "$scratch/uninstall.log"; fail "scripts/install --uninstall of the staged install failed"; }
list_tree "$stage" >"$scratch/left"
[ -s "$scratch/left" ] && { show "$scratch/left"; fail "--uninstall left files of the staged install"; }

echo "PASS: scripts/install and --uninstall in $prefix and, staged, in /usr/local"
