# The Debian package of prefscan, made with CPack in a configured build:
#
#   cpack -G DEB      (in the build directory; the release preset's is build-release/)
#
# It holds the program in usr/bin and the manual page compressed as Debian
# ships them (gzip -9n: best compression, no name or time stamp in the
# file, so the same page gives the same bytes) in usr/share/man/man1. The
# dependencies are computed from the program's shared libraries by
# dpkg-shlibdeps (package dpkg-dev).
#
# `cmake --install` is not affected: the compressed page belongs to a
# component that only the package installs.

find_program(PREFSCAN_GZIP gzip)
if(NOT PREFSCAN_GZIP)
  message(STATUS "gzip not found: no Debian package")
  return()
endif()

set(prefscan_man_gz ${CMAKE_CURRENT_BINARY_DIR}/prefscan.1.gz)
add_custom_command(
  OUTPUT ${prefscan_man_gz}
  COMMAND sh -c "\"$0\" -9n -c \"$1\" >\"$2\""
          ${PREFSCAN_GZIP} ${CMAKE_CURRENT_SOURCE_DIR}/man/prefscan.1 ${prefscan_man_gz}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/prefscan.1
  COMMENT "Compressing the manual page for the Debian package"
  VERBATIM)
add_custom_target(prefscan_man_gz ALL DEPENDS ${prefscan_man_gz})
install(FILES ${prefscan_man_gz} DESTINATION share/man/man1
        COMPONENT debian_man EXCLUDE_FROM_ALL)

set(PREFSCAN_PACKAGE_MAINTAINER "prefscan maintainers" CACHE STRING
    "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME prefscan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PREFSCAN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "decode the prefaces of a block file and list the recording dates")
# One paragraph, in lines short enough for a package listing.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "prefscan reads a binary data file of 4096-byte blocks and decodes the"
  "preface of each block: a row of digits, stored by nibble, bit by bit or"
  "packed according to the block's type, that tells when the block was"
  "recorded. It shows a progress line per block and appends the calendar date,"
  "day of year and time of day of the listed blocks to the file preflist.g in"
  "the working directory.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The program and the compressed page; not the plain page of `cmake --install`.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};prefscan;program;/"
    "${CMAKE_BINARY_DIR};prefscan;debian_man;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
