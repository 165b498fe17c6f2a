# How ccommit is installed and packaged.
#
#   cmake --install build [--prefix DIR]   bin/ccommit, bin/git-ccommit -> ccommit
#                                          and share/man/man1/ccommit.1
#   cd build && cpack -G DEB               the same files as a Debian package
#
# Included from the top-level CMakeLists.txt once the ccommit target exists.

include(GNUInstallDirs)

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
