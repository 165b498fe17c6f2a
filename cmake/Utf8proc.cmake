# utf8proc: grapheme cluster breaks and character widths for the line
# editor. Found the way the system ships it, and kept as the imported
# target ccommit_utf8proc:
#
#   1. its static archive, libutf8proc.a, where there is one (Debian:
#      libutf8proc-dev; libutf8proc-dev:i386 for a 32-bit build; Homebrew's
#      utf8proc), linked in so that start-up and the package's dependencies
#      stay as they are; skipped with CCOMMIT_UTF8PROC_SHARED=ON, the choice
#      of packagers whose rules want the shared library (Debian's);
#   2. otherwise its CMake package (find_package(utf8proc CONFIG)), linked
#      as the package ships it (its shared library first with
#      CCOMMIT_UTF8PROC_SHARED=ON);
#   3. otherwise its pkg-config file, libutf8proc.pc (FreeBSD:
#      textproc/utf8proc puts it in libdata/pkgconfig), linked as that says;
#   4. otherwise its library found by name (libutf8proc.so or
#      libutf8proc.dylib), beside its header.
#
# CCOMMIT_UTF8PROC_WAY tells which was used: static, config, pkg-config or
# library; configuring prints it with the library's path.

option(CCOMMIT_UTF8PROC_SHARED
       "Link utf8proc's shared library even where its static archive is installed" OFF)

set(ccommit_utf8proc_missing
  "ccommit needs utf8proc (its header utf8proc.h and its library): on Debian and "
  "Ubuntu, apt-get install libutf8proc-dev (libutf8proc-dev:i386 for a 32-bit build); "
  "on FreeBSD, pkg install utf8proc (the port textproc/utf8proc); on macOS with "
  "Homebrew, brew install utf8proc. If it is installed elsewhere, name its prefix "
  "in CMAKE_PREFIX_PATH.")

find_path(CCOMMIT_UTF8PROC_INCLUDE_DIR utf8proc.h)
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND EXISTS /usr/lib/i386-linux-gnu/libutf8proc.a)
  # A -m32 build on a 64-bit Debian host: the host's own library is the
  # wrong one, and CMake does not look in the i386 directory by itself.
  set(ccommit_utf8proc_hint /usr/lib/i386-linux-gnu)
endif()
if(NOT CCOMMIT_UTF8PROC_SHARED)
  find_library(CCOMMIT_UTF8PROC_LIBRARY NAMES libutf8proc.a HINTS ${ccommit_utf8proc_hint})
endif()

if(NOT CCOMMIT_UTF8PROC_SHARED AND CCOMMIT_UTF8PROC_INCLUDE_DIR AND CCOMMIT_UTF8PROC_LIBRARY)
  set(CCOMMIT_UTF8PROC_WAY static)
  add_library(ccommit_utf8proc STATIC IMPORTED)
  set_target_properties(ccommit_utf8proc PROPERTIES
    IMPORTED_LOCATION "${CCOMMIT_UTF8PROC_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${CCOMMIT_UTF8PROC_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS UTF8PROC_STATIC)
  set(ccommit_utf8proc_from "${CCOMMIT_UTF8PROC_LIBRARY}")
else()
  find_package(utf8proc CONFIG QUIET)
  set(ccommit_utf8proc_package_target "")
  if(utf8proc_FOUND)
    # The name the package exports its library under; its static library
    # last, and not at all when the shared one is asked for.
    set(ccommit_utf8proc_candidates utf8proc::utf8proc utf8proc::utf8proc_shared utf8proc)
    if(NOT CCOMMIT_UTF8PROC_SHARED)
      list(APPEND ccommit_utf8proc_candidates utf8proc::utf8proc_static)
    endif()
    foreach(candidate ${ccommit_utf8proc_candidates})
      if(TARGET ${candidate})
        set(ccommit_utf8proc_package_target ${candidate})
        break()
      endif()
    endforeach()
  endif()
  if(ccommit_utf8proc_package_target)
    set(CCOMMIT_UTF8PROC_WAY config)
    set(ccommit_utf8proc_from "${ccommit_utf8proc_package_target} of ${utf8proc_DIR}")
    add_library(ccommit_utf8proc INTERFACE IMPORTED)
    target_link_libraries(ccommit_utf8proc INTERFACE ${ccommit_utf8proc_package_target})
  else()
    find_package(PkgConfig QUIET)
    if(PKG_CONFIG_FOUND)
      pkg_check_modules(CCOMMIT_UTF8PROC_PC QUIET IMPORTED_TARGET libutf8proc)
    endif()
    if(CCOMMIT_UTF8PROC_PC_FOUND)
      set(CCOMMIT_UTF8PROC_WAY pkg-config)
      set(ccommit_utf8proc_from "libutf8proc ${CCOMMIT_UTF8PROC_PC_VERSION}: ${CCOMMIT_UTF8PROC_PC_LINK_LIBRARIES}")
      add_library(ccommit_utf8proc INTERFACE IMPORTED)
      target_link_libraries(ccommit_utf8proc INTERFACE PkgConfig::CCOMMIT_UTF8PROC_PC)
    else()
      # The library by its name: the shared one where both are installed.
      find_library(CCOMMIT_UTF8PROC_SHARED_LIBRARY NAMES utf8proc HINTS ${ccommit_utf8proc_hint})
      if(NOT CCOMMIT_UTF8PROC_INCLUDE_DIR OR NOT CCOMMIT_UTF8PROC_SHARED_LIBRARY)
        message(FATAL_ERROR ${ccommit_utf8proc_missing})
      endif()
      set(CCOMMIT_UTF8PROC_WAY library)
      set(ccommit_utf8proc_from "${CCOMMIT_UTF8PROC_SHARED_LIBRARY}")
      add_library(ccommit_utf8proc UNKNOWN IMPORTED)
      set_target_properties(ccommit_utf8proc PROPERTIES
        IMPORTED_LOCATION "${CCOMMIT_UTF8PROC_SHARED_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${CCOMMIT_UTF8PROC_INCLUDE_DIR}")
    endif()
  endif()
endif()
set(CCOMMIT_UTF8PROC_WAY "${CCOMMIT_UTF8PROC_WAY}" CACHE INTERNAL "How utf8proc was found")
message(STATUS "utf8proc (${CCOMMIT_UTF8PROC_WAY}): ${ccommit_utf8proc_from}")
