# How ccommit is linked, installed and packaged.
#
#   cmake --install build [--prefix DIR]   bin/ccommit, bin/git-ccommit -> ccommit
#                                          and share/man/man1/ccommit.1
#   cd build && cpack -G DEB               the same files as a Debian package
#
# Included from the top-level CMakeLists.txt once the ccommit target exists.

include(CheckLinkerFlag)
include(GNUInstallDirs)

# --- Linking ---------------------------------------------------------------
#
# ccommit is a short-lived program: most of a run is spent starting it. With
# a shared libstdc++ the dynamic loader spends more time mapping and
# relocating the C++ runtime than the tool spends on its own work (about
# twice the start-up time of /bin/true). Linking the C++ runtime in brings
# the start-up close to that of /bin/true while the C library stays shared,
# so name services, locales and security fixes of libc keep working as
# usual. A fully static program starts faster still, but leaves libc fixed
# at build time, cannot be built everywhere, and does not work with the
# sanitizers or with valgrind's leak checks; it is there for those who want
# it. bench/run measures the start-up.
set(CCOMMIT_LINK "static-runtime" CACHE STRING
    "How ccommit is linked: static-runtime (C++ runtime built in, libc shared), dynamic, or static")
set_property(CACHE CCOMMIT_LINK PROPERTY STRINGS static-runtime dynamic static)

if(CCOMMIT_LINK STREQUAL "static")
  if("${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "-fsanitize")
    message(FATAL_ERROR "CCOMMIT_LINK=static: sanitized programs cannot be linked statically; "
                        "use CCOMMIT_LINK=static-runtime or dynamic")
  endif()
  check_linker_flag(CXX "-static" CCOMMIT_HAVE_LINK_STATIC)
  if(NOT CCOMMIT_HAVE_LINK_STATIC)
    message(FATAL_ERROR "CCOMMIT_LINK=static: the linker cannot build static programs here; "
                        "use CCOMMIT_LINK=static-runtime or dynamic")
  endif()
  target_link_options(ccommit PRIVATE -static)
elseif(CCOMMIT_LINK STREQUAL "static-runtime")
  # Each flag is used where the compiler takes it: clang, for one, has no
  # separate libgcc to link in on every system.
  check_linker_flag(CXX "-static-libstdc++" CCOMMIT_HAVE_STATIC_LIBSTDCXX)
  check_linker_flag(CXX "-static-libgcc" CCOMMIT_HAVE_STATIC_LIBGCC)
  if(CCOMMIT_HAVE_STATIC_LIBSTDCXX)
    target_link_options(ccommit PRIVATE -static-libstdc++)
  else()
    message(STATUS "ccommit: the C++ runtime cannot be linked in here; linking it dynamically")
  endif()
  if(CCOMMIT_HAVE_STATIC_LIBGCC)
    target_link_options(ccommit PRIVATE -static-libgcc)
  endif()
elseif(NOT CCOMMIT_LINK STREQUAL "dynamic")
  message(FATAL_ERROR "CCOMMIT_LINK is \"${CCOMMIT_LINK}\"; use static-runtime, dynamic or static")
endif()

# --- Installing ------------------------------------------------------------

install(TARGETS ccommit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# "git ccommit" runs git-ccommit from PATH. The link is relative, so the
# installed tree can be moved or packaged as it is. It is made at install
# time, under DESTDIR when that is set, and listed in the install manifest.
install(CODE "set(ccommit_bindir [[${CMAKE_INSTALL_BINDIR}]])")
install(CODE [[
  if(NOT IS_ABSOLUTE "${ccommit_bindir}")
    set(ccommit_bindir "${CMAKE_INSTALL_PREFIX}/${ccommit_bindir}")
  endif()
  set(ccommit_link "$ENV{DESTDIR}${ccommit_bindir}/git-ccommit")
  message(STATUS "Installing: ${ccommit_link} -> ccommit")
  file(CREATE_LINK ccommit "${ccommit_link}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${ccommit_link}")
]])

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/man/ccommit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- Packaging -------------------------------------------------------------

set(CPACK_PACKAGE_NAME "ccommit")
set(CPACK_PACKAGE_VENDOR "ccommit developers")
set(CPACK_PACKAGE_CONTACT "ccommit maintainers <ccommit@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "write a typed commit message in a short dialogue and commit with it")
set(CPACK_PACKAGE_DESCRIPTION [[
ccommit asks for the type, scope and subject of a commit and for an
optional body, breaking-change note and list of closed issues, composes
a message of the form type(scope): subject from the answers, and runs
git commit with it. It can also be run as the git subcommand git ccommit.]])
set(CPACK_STRIP_FILES ON)
# A Debian package by default where dpkg can name the architecture; a
# tarball of the installed tree elsewhere.
find_program(CCOMMIT_DPKG dpkg)
mark_as_advanced(CCOMMIT_DPKG)
if(CCOMMIT_DPKG)
  set(CPACK_GENERATOR "DEB")
else()
  set(CPACK_GENERATOR "TGZ")
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A 32-bit build on a 64-bit x86 system (-m32) is an i386 package.
if(CCOMMIT_DPKG AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  execute_process(COMMAND ${CCOMMIT_DPKG} --print-architecture
                  OUTPUT_VARIABLE ccommit_dpkg_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(ccommit_dpkg_arch STREQUAL "amd64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "i386")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION "vcs")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "git")
# The C library version the binary needs, when dpkg-shlibdeps can tell.
find_program(CCOMMIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(CCOMMIT_DPKG_SHLIBDEPS)
if(CCOMMIT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")

include(CPack)
