# How ccommit is installed and packaged.
#
#   cmake --install build [--prefix DIR]   bin/ccommit, bin/git-ccommit -> ccommit,
#                                          the manual page (also as git-ccommit.1)
#                                          and the bash, zsh and fish completions
#   cd build && cpack -G DEB               the same files as a Debian package
#
# Included from the top-level CMakeLists.txt once the ccommit target exists.

include(GNUInstallDirs)

# --- Installing ------------------------------------------------------------

install(TARGETS ccommit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Installs the relative symbolic link DIR/NAME -> TARGET, where DIR is
# relative to the install prefix (or absolute). The link is made at install
# time, under DESTDIR when that is set, and listed in the install manifest
# as cmake lists files, without DESTDIR; being relative, it stays right when
# the installed tree is moved or packaged.
function(ccommit_install_link dir name target)
  install(CODE "set(ccommit_link_dir [[${dir}]])\nset(ccommit_link_name [[${name}]])\nset(ccommit_link_target [[${target}]])")
  install(CODE [[
    if(NOT IS_ABSOLUTE "${ccommit_link_dir}")
      set(ccommit_link_dir "${CMAKE_INSTALL_PREFIX}/${ccommit_link_dir}")
    endif()
    set(ccommit_link "${ccommit_link_dir}/${ccommit_link_name}")
    message(STATUS "Installing: $ENV{DESTDIR}${ccommit_link} -> ${ccommit_link_target}")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${ccommit_link_dir}")
    file(CREATE_LINK "${ccommit_link_target}" "$ENV{DESTDIR}${ccommit_link}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${ccommit_link}")
  ]])
endfunction()

# "git ccommit" runs git-ccommit from PATH.
ccommit_install_link(${CMAKE_INSTALL_BINDIR} git-ccommit ccommit)

# "git ccommit --help" is "git help ccommit", which opens "man git-ccommit".
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/man/ccommit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
ccommit_install_link(${CMAKE_INSTALL_MANDIR}/man1 git-ccommit.1 ccommit.1)

# Shell completion, where each shell looks for it. bash and fish load the
# file named after the command being completed; git's bash completion loads
# "git-ccommit" for "git ccommit". zsh's git completion finds _git-ccommit
# itself. fish declares "git ccommit" at start-up (vendor_conf.d), with its
# condition loaded when first used (vendor_functions.d).
set(ccommit_completion ${CMAKE_CURRENT_SOURCE_DIR}/completion)
# bash-completion loads from share/bash-completion/completions; Homebrew's
# bash-completion@2 looks there too, its older bash-completion in
# etc/bash_completion.d, where a formula can put it with this setting.
set(CCOMMIT_BASH_COMPLETIONS_DIR "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" CACHE STRING
    "Folder of the bash completions (relative to the install prefix, or absolute)")
mark_as_advanced(CCOMMIT_BASH_COMPLETIONS_DIR)
install(FILES ${ccommit_completion}/bash/ccommit DESTINATION ${CCOMMIT_BASH_COMPLETIONS_DIR})
ccommit_install_link(${CCOMMIT_BASH_COMPLETIONS_DIR} git-ccommit ccommit)
install(FILES ${ccommit_completion}/zsh/_git-ccommit DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
# fish looks in <dir>/fish/vendor_* for each <dir> of XDG_DATA_DIRS, and
# when that is unset, in its own data folder only (/usr/share/fish on
# Debian): scripts/install moves these to fish's system-wide configuration
# folder (/etc/fish/completions, functions, conf.d) when installing into
# /usr/local for a fish that would not look there.
set(CCOMMIT_FISH_COMPLETIONS_DIR "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d" CACHE STRING
    "Folder of the fish completions (relative to the install prefix, or absolute)")
set(CCOMMIT_FISH_FUNCTIONS_DIR "${CMAKE_INSTALL_DATADIR}/fish/vendor_functions.d" CACHE STRING
    "Folder of the fish function that the completions use (relative to the install prefix, or absolute)")
set(CCOMMIT_FISH_CONF_DIR "${CMAKE_INSTALL_DATADIR}/fish/vendor_conf.d" CACHE STRING
    "Folder of the fish start-up file that completes \"git ccommit\" (relative to the install prefix, or absolute)")
mark_as_advanced(CCOMMIT_FISH_COMPLETIONS_DIR CCOMMIT_FISH_FUNCTIONS_DIR CCOMMIT_FISH_CONF_DIR)
install(FILES ${ccommit_completion}/fish/completions/ccommit.fish DESTINATION ${CCOMMIT_FISH_COMPLETIONS_DIR})
ccommit_install_link(${CCOMMIT_FISH_COMPLETIONS_DIR} git-ccommit.fish ccommit.fish)
install(FILES ${ccommit_completion}/fish/functions/__ccommit_wants_option.fish
        DESTINATION ${CCOMMIT_FISH_FUNCTIONS_DIR})
install(FILES ${ccommit_completion}/fish/conf.d/ccommit.fish DESTINATION ${CCOMMIT_FISH_CONF_DIR})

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
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "git")
# The C library version the binary needs, when dpkg-shlibdeps can tell.
find_program(CCOMMIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(CCOMMIT_DPKG_SHLIBDEPS)
if(CCOMMIT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# What Debian asks of a package beyond the installed tree, added by
# DebianPackage.cmake once CPack has installed it: the licence as a
# machine-readable copyright file, made here from LICENSE; the changelog;
# compressed manual pages.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ccommit_license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
if(NOT ccommit_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the licence text")
endif()
set(CCOMMIT_COPYRIGHT "${CMAKE_MATCH_1}")
# A paragraph of the copyright file: each line indented by one space, an
# empty line written as " .".
string(REPLACE "\n\n" "\n.\n" CCOMMIT_LICENSE_TEXT " ${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " CCOMMIT_LICENSE_TEXT "${CCOMMIT_LICENSE_TEXT}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/copyright.in
               ${CMAKE_CURRENT_BINARY_DIR}/packaging/debian/copyright @ONLY)
set(CPACK_CCOMMIT_COPYRIGHT ${CMAKE_CURRENT_BINARY_DIR}/packaging/debian/copyright)
set(CPACK_CCOMMIT_CHANGELOG ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/changelog)
set(CPACK_CCOMMIT_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_CCOMMIT_DATADIR ${CMAKE_INSTALL_DATADIR})
find_program(CCOMMIT_GZIP gzip)
mark_as_advanced(CCOMMIT_GZIP)
set(CPACK_CCOMMIT_GZIP ${CCOMMIT_GZIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebianPackage.cmake)
# Directories made while installing do not take their modes from the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")

include(CPack)
