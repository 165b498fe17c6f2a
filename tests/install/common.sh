# Shared by the install tests; sourced, not run.
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).

fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

skip() {
  printf 'SKIP: %s\n' "$*" >&2
  exit 77
}

# Shows a file that explains a failure, indented.
show() {
  [ -s "$1" ] && sed 's/^/    /' "$1" >&2
  return 0
}

# A private scratch folder, removed on exit: $scratch.
make_scratch() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/ccommit-install-test.XXXXXX") || fail "mktemp -d failed"
  trap 'rm -rf "$scratch"' EXIT
  trap 'exit 1' HUP INT TERM
}

# Runs git with no user or system configuration, so that no alias or setting
# of the machine changes what it runs.
isolated_git() {
  HOME=$scratch GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null XDG_CONFIG_HOME=$scratch git "$@"
}

# Checks the usage listing that "-h" wrote to the file $1 (standard error)
# for the program path $2.
check_usage() {
  first=$(sed -n 1p "$1")
  case $first in
    "Usage of $2:") ;;
    *) show "$1"; fail "usage listing starts with \"$first\", expected \"Usage of $2:\"" ;;
  esac
  grep -q '^  -amend$' "$1" || { show "$1"; fail "usage listing has no -amend"; }
}

# Installs the build tree $1 with the cmake program $2 into the prefix $3.
install_build() {
  "$2" --install "$1" --prefix "$3" >"$scratch/install.log" 2>&1 ||
    { show "$scratch/install.log"; fail "cmake --install --prefix $3 failed"; }
}

# Builds the Debian package of the build tree $2 with the cpack program $1
# in $scratch/package; sets $deb to its path.
build_deb() {
  (cd "$scratch" && "$1" -G DEB --config "$2/CPackConfig.cmake" -B "$scratch/package") \
    >"$scratch/cpack.log" 2>&1 || { show "$scratch/cpack.log"; fail "cpack -G DEB failed"; }
  set -- "$scratch"/package/*.deb
  [ $# -eq 1 ] && [ -f "$1" ] || { show "$scratch/cpack.log"; fail "expected one .deb, found: $*"; }
  deb=$1
}

# The entries that an install puts under its prefix, one a line, sorted: the
# path from the prefix, and " -> TARGET" for a symbolic link. Uses $bindir,
# $mandir and $datadir, relative to the prefix.
expected_tree() {
  LC_ALL=C sort <<LIST
$bindir/ccommit
$bindir/git-ccommit -> ccommit
$mandir/man1/ccommit.1
$mandir/man1/git-ccommit.1 -> ccommit.1
$datadir/bash-completion/completions/ccommit
$datadir/bash-completion/completions/git-ccommit -> ccommit
$datadir/zsh/site-functions/_git-ccommit
$datadir/fish/vendor_completions.d/ccommit.fish
$datadir/fish/vendor_completions.d/git-ccommit.fish -> ccommit.fish
$datadir/fish/vendor_functions.d/__ccommit_wants_option.fish
$datadir/fish/vendor_conf.d/ccommit.fish
LIST
}

# Lists the tree under the directory $1 as expected_tree does (directories
# left out).
list_tree() {
  (cd "$1" && find . ! -type d) | sed 's|^\./||' | LC_ALL=C sort | while IFS= read -r entry; do
    if [ -L "$1/$entry" ]; then
      printf '%s -> %s\n' "$entry" "$(readlink "$1/$entry")"
    else
      printf '%s\n' "$entry"
    fi
  done
}

# Fails unless the tree under $1 is what expected_tree lists.
check_tree() {
  expected_tree >"$scratch/expected-tree"
  list_tree "$1" >"$scratch/actual-tree"
  diff -u "$scratch/expected-tree" "$scratch/actual-tree" >"$scratch/tree-diff" ||
    { show "$scratch/tree-diff"; fail "the tree under $1 is not what an install puts (diff above)"; }
  [ -x "$1/$bindir/ccommit" ] || fail "$1/$bindir/ccommit is not executable"
  for file in $(grep -v ' -> ' "$scratch/expected-tree" | grep -v "^$bindir/"); do
    [ -s "$1/$file" ] || fail "$1/$file is empty"
  done
}

# Fails when the bash script $1 uses what bash 3.2, macOS's /bin/bash, lacks:
# mapfile, readarray, coproc, associative arrays, case changes in ${x,,} and
# ${x^^}. Comment lines are not read.
check_bash32() {
  sed 's/^[[:space:]]*#.*//' "$1" | grep -nE \
    '(^|[^[:alnum:]_-])(mapfile|readarray|coproc)([^[:alnum:]_-]|$)|(declare|local|typeset) +-[a-zA-Z]*A|\$\{[^}]*(,,?|\^\^?)\}' \
    >"$scratch/bash4" && { show "$scratch/bash4"; fail "$1 uses what bash 3.2 lacks (above)"; }
  return 0
}
