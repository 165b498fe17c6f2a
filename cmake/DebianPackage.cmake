# Turns the tree that CPack installed into what Debian expects of a binary
# package, before CPack packs it (CPACK_PRE_BUILD_SCRIPTS); does nothing for
# other generators:
#
#   - manual pages compressed with "gzip -9n", links to them renamed and
#     pointed at the compressed pages;
#   - the zsh completion moved from zsh/site-functions, which Debian's zsh
#     does not search under /usr, to zsh/vendor-completions, which it does;
#   - doc/<package>/copyright (machine-readable, made from LICENSE at
#     configure time) and doc/<package>/changelog.gz (Debian native format);
#   - directories 0755, files 0755 when executable and 0644 otherwise.
#
# Reads the CPACK_CCOMMIT_* settings of Packaging.cmake from the CPack
# configuration.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(usr "${root}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${usr}")
  message(FATAL_ERROR "Debian package: no installed tree at ${usr}")
endif()
if(NOT CPACK_CCOMMIT_GZIP)
  message(FATAL_ERROR "Debian package: gzip is needed to compress the manual pages and the changelog")
endif()

# Writes FILE.gz from FILE, without a name or time stamp in it, and removes
# FILE.
function(ccommit_gzip file)
  execute_process(COMMAND "${CPACK_CCOMMIT_GZIP}" -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Debian package: gzip -9n ${file} failed: ${status}")
  endif()
endfunction()

# Manual pages: the pages first, then the links, which must name the
# compressed pages.
file(GLOB pages LIST_DIRECTORIES false "${usr}/${CPACK_CCOMMIT_MANDIR}/man*/*")
foreach(page IN LISTS pages)
  if(NOT IS_SYMLINK "${page}" AND NOT page MATCHES "\\.gz$")
    ccommit_gzip("${page}")
  endif()
endforeach()
foreach(page IN LISTS pages)
  if(IS_SYMLINK "${page}" AND NOT page MATCHES "\\.gz$")
    file(READ_SYMLINK "${page}" target)
    file(REMOVE "${page}")
    file(CREATE_LINK "${target}.gz" "${page}.gz" SYMBOLIC)
  endif()
endforeach()

set(zsh_site "${usr}/${CPACK_CCOMMIT_DATADIR}/zsh/site-functions")
if(IS_DIRECTORY "${zsh_site}")
  file(RENAME "${zsh_site}" "${usr}/${CPACK_CCOMMIT_DATADIR}/zsh/vendor-completions")
endif()

set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_CCOMMIT_COPYRIGHT}" "${doc}/copyright")
file(COPY_FILE "${CPACK_CCOMMIT_CHANGELOG}" "${doc}/changelog")
ccommit_gzip("${doc}/changelog")

# Permissions do not depend on the umask or on the modes in the source tree.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
foreach(entry IN LISTS entries)
  if(IS_SYMLINK "${entry}")
    continue()
  elseif(IS_DIRECTORY "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    execute_process(COMMAND test -x "${entry}" RESULT_VARIABLE not_executable)
    if(not_executable)
      file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    else()
      file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endif()
endforeach()
