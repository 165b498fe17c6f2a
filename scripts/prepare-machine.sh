# shellcheck shell=bash
# Makes a machine ready for the builds and tests of scripts/test-all, which
# sources this file. Messages start with the name of the sourcing script.
#
#   install_packages PACKAGE...     installs the Debian packages that are
#                                   missing (neither installed nor provided by
#                                   an installed package), as root; otherwise
#                                   names them and fails. libfoo:i386 names
#                                   another architecture's package.
#   ensure_i386_programs_run DIR    lets 32-bit x86 programs run; DIR is a
#                                   scratch folder for a probe program. A
#                                   working binfmt_misc registration of
#                                   qemu-i386 is left as it is.
#
# Both change the machine when they run as root: packages (and the i386
# architecture in dpkg's list), and binfmt_misc's qemu-i386 registration.

# package_installed PACKAGE[:ARCH]: the package is installed for ARCH (by
# default the machine's own architecture), or for all architectures.
package_installed() {
  local name=${1%%:*} arch=${1#*:}
  [[ $1 == *:* ]] || arch=$(dpkg --print-architecture)
  dpkg-query -W -f='${Status} ${Architecture}\n' "$name" 2>/dev/null |
    grep -qE "^[a-z]+ ok installed ($arch|all)\$"
}

# package_provided NAME: an installed package provides NAME, as a nodejs
# package from outside Debian provides npm (and conflicts with Debian's).
package_provided() {
  [[ $1 == *:* ]] && return 1
  dpkg-query -W -f='${Status}\t${Provides}\n' 2>/dev/null |
    awk -F '\t' -v name="$1" '
      $1 ~ / ok installed$/ {
        count = split($2, provided, /, */)
        for (i = 1; i <= count; i++) {
          sub(/ .*/, "", provided[i])
          if (provided[i] == name) found = 1
        }
      }
      END { exit !found }'
}

install_packages() {
  local me=${0##*/} package missing=()
  if ! command -v dpkg-query >/dev/null; then
    echo "$me: not a Debian system; make sure these are installed: $*"
    return 0
  fi
  for package; do
    [[ " ${missing[*]-} " == *" $package "* ]] && continue
    package_installed "$package" || package_provided "$package" || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if ((EUID != 0)); then
    echo "$me: missing packages: ${missing[*]}" >&2
    echo "$me: install them as root: apt-get install ${missing[*]}" >&2
    return 1
  fi

  # A package of another architecture needs that architecture in dpkg's list
  # first; the package lists are read again below in any case.
  local arch
  for package in "${missing[@]}"; do
    [[ $package == *:* ]] || continue
    arch=${package#*:}
    [[ $arch == "$(dpkg --print-architecture)" ]] && continue
    dpkg --print-foreign-architectures | grep -qx "$arch" && continue
    echo "$me: adding the $arch architecture to dpkg"
    dpkg --add-architecture "$arch" || return 1
  done
  echo "$me: installing ${missing[*]}"
  apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Makes sure 32-bit x86 programs run, and see argv[0] as it was given:
# natively, or through qemu-i386 by a binfmt_misc registration (made here
# when running as root).
ensure_i386_programs_run() {
  local probe_dir=$1 probe
  mkdir -p "$probe_dir"
  probe=$probe_dir/probe
  printf '#include <cstdio>\nint main(int, char** argv) { std::puts(argv[0]); }\n' >"$probe.cpp"
  g++ -m32 -o "$probe" "$probe.cpp" || { echo "g++ -m32 cannot build a program" >&2; return 1; }
  probe_runs() { [[ $( (exec -a as-invoked "$probe") 2>/dev/null) == as-invoked ]]; }
  probe_runs && return 0

  local binfmt=/proc/sys/fs/binfmt_misc qemu=/usr/bin/qemu-i386
  if ((EUID != 0)); then
    echo "32-bit x86 programs do not run here (or lose their argv[0]), and only root" \
      "can register $qemu with binfmt_misc" >&2
    return 1
  fi
  [[ -x $qemu ]] || { echo "$qemu is missing (Debian package qemu-user)" >&2; return 1; }
  if [[ ! -e $binfmt/register ]]; then
    mount -t binfmt_misc binfmt_misc "$binfmt" || { echo "cannot mount $binfmt" >&2; return 1; }
  fi
  # An existing registration is left alone when it works. One that is only
  # switched off is switched on and tried; one that still does not run the
  # probe, or runs it without the P flag (which loses argv[0]), is replaced.
  local entry=$binfmt/qemu-i386
  if [[ -e $entry ]]; then
    if grep -qx disabled "$entry"; then
      echo 1 >"$entry" 2>/dev/null && probe_runs &&
        { echo "32-bit x86 programs run through the existing qemu-i386 registration, switched on"; return 0; }
    fi
    if grep -qx enabled "$entry" && grep -q '^flags:.*P' "$entry" && probe_runs; then
      return 0
    fi
    echo "replacing the qemu-i386 registration of binfmt_misc: it does not run the probe" \
      "or loses argv[0]"
    echo -1 >"$entry" || { echo "cannot remove the qemu-i386 registration" >&2; return 1; }
  fi
  # ELF, 32-bit, little-endian, executable or shared object, machine 3
  # (i386). P hands qemu argv[0] as given; F opens the interpreter now, so
  # it is found from any root.
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:PF' \
    >"$binfmt/register" || { echo "cannot register $qemu with binfmt_misc" >&2; return 1; }
  probe_runs || { echo "32-bit programs still do not run as they should" >&2; return 1; }
  echo "32-bit x86 programs run through $qemu (binfmt_misc)"
}
