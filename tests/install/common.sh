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
