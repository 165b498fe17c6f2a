#!/bin/sh
# Configures the project against a FreeBSD-like system root whose utf8proc
# package ships the header, a shared library and its CMake package or
# pkg-config files (in libdata/pkgconfig, where FreeBSD keeps them), with no
# static archive, and checks which way utf8proc was found: a static archive
# first, then the CMake package, then pkg-config, then the library by its
# name; with CCOMMIT_UTF8PROC_SHARED=ON the shared library even beside an
# archive; with no library at all, configuring fails and names the package
# to install on each system. The host's own utf8proc
# is out of sight: every search is rooted in the fake system root.
# Usage: utf8proc_sysroot_test.sh CMAKE SOURCE_DIR CXX_COMPILER
set -u
. "${0%/*}/common.sh"
[ $# -eq 3 ] || fail "usage: $0 CMAKE SOURCE_DIR CXX_COMPILER"
cmake=$1 source=$2 cxx=$3
command -v ar >/dev/null 2>&1 || skip "ar is not installed"
make_scratch

# The stub library, built once: the configure step only looks for it.
printf 'extern "C" int utf8proc_stub_version() { return 2; }\n' >"$scratch/stub.cpp"
"$cxx" -fPIC -c -o "$scratch/stub.o" "$scratch/stub.cpp" 2>"$scratch/stub.log" &&
  "$cxx" -shared -o "$scratch/libutf8proc.so" "$scratch/stub.o" 2>>"$scratch/stub.log" &&
  ar rc "$scratch/libutf8proc.a" "$scratch/stub.o" 2>>"$scratch/stub.log" ||
  { show "$scratch/stub.log"; fail "cannot build the stub library"; }

have_pkg_config=0
command -v pkg-config >/dev/null 2>&1 && have_pkg_config=1

# make_root DIR PARTS: a system root with utf8proc under /usr/local, holding
# the header and the listed parts: so (the shared library), archive, config,
# pc.
make_root() {
  prefix=$1/usr/local
  mkdir -p "$prefix/include" "$prefix/lib" || fail "mkdir failed"
  printf '/* utf8proc.h of the fake system root */\n' >"$prefix/include/utf8proc.h"
  for part in $2; do
    case $part in
      so) cp "$scratch/libutf8proc.so" "$prefix/lib/" || fail "cp failed" ;;
      archive) cp "$scratch/libutf8proc.a" "$prefix/lib/" || fail "cp failed" ;;
      config)
        mkdir -p "$prefix/lib/cmake/utf8proc" || fail "mkdir failed"
        # As utf8proc's own CMake build exports it.
        cat >"$prefix/lib/cmake/utf8proc/utf8procConfig.cmake" <<'CONFIG'
get_filename_component(_utf8proc_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET utf8proc::utf8proc)
  add_library(utf8proc::utf8proc SHARED IMPORTED)
  set_target_properties(utf8proc::utf8proc PROPERTIES
    IMPORTED_LOCATION "${_utf8proc_prefix}/lib/libutf8proc.so"
    INTERFACE_INCLUDE_DIRECTORIES "${_utf8proc_prefix}/include")
endif()
CONFIG
        ;;
      pc)
        mkdir -p "$prefix/libdata/pkgconfig" || fail "mkdir failed"
        cat >"$prefix/libdata/pkgconfig/libutf8proc.pc" <<'PC'
prefix=/usr/local
exec_prefix=${prefix}
libdir=${exec_prefix}/lib
includedir=${prefix}/include

Name: libutf8proc
Description: UTF8 processing
Version: 2.9.0
Libs: -L${libdir} -lutf8proc
Cflags: -I${includedir}
PC
        ;;
    esac
  done
}

# The cases: the name, the parts of the package, the way that must be
# chosen (or "fails"), and whether CCOMMIT_UTF8PROC_SHARED is on.
cases='
config          so,config          config      OFF
pkg-config      so,pc              pkg-config  OFF
config-and-pc   so,config,pc       config      OFF
archive-too     so,archive,config  static      OFF
shared-asked    so,archive,config  config      ON
library-alone   so                 library     OFF
shared-by-name  so,archive         library     ON
nothing         -                  fails       OFF
'
echo "$cases" | while read -r name parts expected shared; do
  [ -n "$name" ] || continue
  if [ "$expected" = pkg-config ] && [ "$have_pkg_config" -eq 0 ]; then
    echo "skipped $name: pkg-config is not installed"
    continue
  fi
  root=$scratch/root-$name build=$scratch/build-$name log=$scratch/$name.log
  make_root "$root" "$(echo "$parts" | tr ',-' '  ')"
  status=0
  env PKG_CONFIG_LIBDIR="$root/usr/local/libdata/pkgconfig" PKG_CONFIG_PATH= \
    PKG_CONFIG_SYSROOT_DIR="$root" \
    "$cmake" -S "$source" -B "$build" -G "Unix Makefiles" -DCCOMMIT_BUILD_TESTS=OFF -DCCOMMIT_UTF8PROC_SHARED="$shared" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH=/usr/local -DCMAKE_FIND_ROOT_PATH="$root" \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY >"$log" 2>&1 || status=$?
  problem=
  if [ "$expected" = fails ]; then
    if [ "$status" -eq 0 ]; then problem="configuring succeeded without utf8proc"
    elif ! grep -q 'libutf8proc-dev' "$log" || ! grep -q 'textproc/utf8proc' "$log" ||
      ! grep -q 'pkg install utf8proc' "$log" || ! grep -q 'brew install utf8proc' "$log"; then
      problem="the error does not name the Debian, FreeBSD and Homebrew packages"
    fi
  elif [ "$status" -ne 0 ]; then
    problem="configuring failed"
  elif ! grep -q "^-- utf8proc ($expected): .*$root/usr/local/lib" "$log"; then
    problem="utf8proc was not found as $expected in the fake root"
  else
    # The compile flags: the fake root's header, and UTF8PROC_STATIC only
    # with the static archive.
    find "$build" -name flags.make -exec cat {} + >"$scratch/$name.flags" 2>/dev/null
    if ! grep -q "$root/usr/local/include" "$scratch/$name.flags"; then
      problem="the header directory of the fake root is not used"
    elif [ "$expected" = static ] && ! grep -q UTF8PROC_STATIC "$scratch/$name.flags"; then
      problem="UTF8PROC_STATIC is not defined with the static archive"
    elif [ "$expected" != static ] && grep -q UTF8PROC_STATIC "$scratch/$name.flags"; then
      problem="UTF8PROC_STATIC is defined with a shared library"
    fi
  fi
  if [ -n "$problem" ]; then
    show "$log"
    echo "FAIL: $name ($parts): $problem" >&2
    echo 1 >>"$scratch/failed"
  else
    echo "ok: $name ($parts): $(grep '^-- utf8proc' "$log" || echo 'configuring failed as it should')"
  fi
done
[ -s "$scratch/failed" ] && fail "$(wc -l <"$scratch/failed") case(s) failed"
echo "PASS: utf8proc found in a FreeBSD-like system root"
