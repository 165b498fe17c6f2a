#!/bin/sh
# Installed into a scratch prefix, the completion scripts make the shell
# given (bash, zsh or fish, the real one, with nothing of the user's) offer
# ccommit's options for "ccommit -", "git-ccommit -" and "git ccommit -",
# only those that begin with what is typed, and none once an argument that is
# not an option has ended the options.
# Usage: completion_test.sh SHELL CMAKE BUILD_DIR BINDIR DATADIR
set -u
. "${0%/*}/common.sh"
[ $# -eq 5 ] || fail "usage: $0 SHELL CMAKE BUILD_DIR BINDIR DATADIR"
shell=$1 cmake=$2 build=$3 bindir=$4 datadir=$5
here=$(cd "${0%/*}" && pwd)
command -v "$shell" >/dev/null 2>&1 || skip "$shell is not installed"
command -v git >/dev/null 2>&1 || skip "git is not installed"
case $shell in
  bash)
    bash_completion=
    for candidate in /usr/share/bash-completion/bash_completion \
      /usr/local/share/bash-completion/bash_completion; do
      [ -f "$candidate" ] && { bash_completion=$candidate; break; }
    done
    [ -n "$bash_completion" ] || skip "bash-completion is not installed"
    ;;
  zsh | fish) ;;
  *) fail "no completion test for the shell \"$shell\"" ;;
esac
make_scratch

prefix=$scratch/prefix
install_build "$build" "$cmake" "$prefix"
# The shells look where they would on a system with ccommit installed in
# $prefix, and read nothing of the user's.
mkdir -p "$scratch/home" || fail "mkdir failed"
HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share
XDG_DATA_DIRS=$prefix/$datadir:/usr/local/share:/usr/share
PATH=$prefix/$bindir:$PATH GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_DATA_DIRS PATH GIT_CONFIG_NOSYSTEM GIT_CONFIG_GLOBAL
unset BASH_COMPLETION_USER_DIR ZDOTDIR

[ "$shell" = bash ] && check_bash32 "$prefix/$datadir/bash-completion/completions/ccommit"

# Writes the completions of the line $1 to $scratch/offered, one a line.
complete_line() {
  status=0
  case $shell in
    bash) bash --norc --noprofile "$here/complete_bash.bash" "$bash_completion" "$1" ;;
    zsh) zsh -f "$here/complete_zsh.zsh" "$prefix/$datadir/zsh/site-functions" "$scratch/zcompdump" "$1" ;;
    fish) fish -c 'complete -C $argv[1]' "$1" | cut -f1 ;;
  esac >"$scratch/offered" 2>"$scratch/err" || status=$?
  [ "$status" -eq 77 ] && { show "$scratch/err"; skip "$shell cannot be asked for completions here"; }
  [ "$status" -eq 0 ] || { show "$scratch/err"; fail "$shell failed ($status) on \"$1\""; }
}

# Each case: the line, then ccommit's options it must be offered (sorted,
# byte order). Other completions (file names, git's own) are not looked at,
# except that ccommit's options are offered only where listed; git's own
# "-h" may be offered after "git ccommit" in some shells.
failures=0
while IFS='|' read -r line expected; do
  [ -n "$line" ] || continue
  complete_line "$line"
  ours='-(amend|S|author|h|help)'
  case $line,\ $expected\  in
    git\ *,*\ -h\ *) ;;
    git\ *) ours='-(amend|S|author|help)' ;;
  esac
  offered=$(grep -Ex -- "$ours" "$scratch/offered" | LC_ALL=C sort | tr '\n' ' ')
  offered=${offered% }
  if [ "$offered" != "$expected" ]; then
    printf '%s: "%s" offers [%s], expected [%s]\n' "$shell" "$line" "$offered" "$expected" >&2
    show "$scratch/offered"
    failures=$((failures + 1))
  fi
done <<'CASES'
ccommit -|-S -amend -author -h -help
ccommit -a|-amend -author
ccommit -amend -|-S -amend -author -h -help
ccommit -amend=true -h|-h -help
ccommit file -|
ccommit -- -|
git-ccommit -|-S -amend -author -h -help
git ccommit -|-S -amend -author -h -help
git ccommit -S -au|-author
git -C . ccommit -he|-help
git ccommit file -|
git status -|
CASES

# git lists ccommit among its commands (zsh through the description line of
# _git-ccommit). fish 3.6's git completion lists no git-* commands of PATH.
if [ "$shell" != fish ]; then
  complete_line "git cc"
  grep -q '^ccommit *$' "$scratch/offered" ||
    { show "$scratch/offered"; echo "$shell: \"git cc\" does not offer ccommit" >&2; failures=$((failures + 1)); }
fi

[ "$failures" -eq 0 ] || fail "$failures completion case(s) failed in $shell"
echo "PASS: $shell completes ccommit and git ccommit"
