# The Debian package of prefscan, made with CPack in a configured build:
#
#   cpack -G DEB      (in the build directory; the release preset's is build-release/)
#
# It holds the program in usr/bin, the manual page in usr/share/man/man1,
# and in usr/share/doc/prefscan the license as a machine-readable copyright
# file, the package's changelog (the entry of CHANGELOG.md for this
# version, in Debian's format) and the README. What Debian compresses is
# compressed with gzip -9n: best compression, no name or time stamp in the
# file, so the same text gives the same bytes. The dependencies are computed
# from the program's shared libraries by dpkg-shlibdeps (package dpkg-dev).
#
# For a package that is the same byte for byte from the same commit, set
# SOURCE_DATE_EPOCH (seconds since 1970, as `git log -1 --format=%ct`
# prints them) when running cpack: it dates every member of the package.
#
# `cmake --install` is not affected: the package's files belong to
# components that only the package installs.

find_program(PREFSCAN_GZIP gzip)
if(NOT PREFSCAN_GZIP)
  message(STATUS "gzip not found: no Debian package")
  return()
endif()

set(prefscan_deb_dir ${PROJECT_BINARY_DIR}/debian)

# The copyright file: the notice and the text of LICENSE, in the format of
# https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/, where
# the MIT license is called Expat. A license text's empty line is written
# as a lone dot.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE prefscan_license)
string(FIND "${prefscan_license}" "Permission is hereby granted" prefscan_grant_at)
string(SUBSTRING "${prefscan_license}" ${prefscan_grant_at} -1 prefscan_license_text)
string(STRIP "${prefscan_license_text}" prefscan_license_text)
string(REPLACE "\n\n" "\n.\n" prefscan_license_text "${prefscan_license_text}")
string(REPLACE "\n" "\n " prefscan_license_text " ${prefscan_license_text}")
string(REGEX REPLACE "^Copyright \\(c\\) " "" prefscan_copyright_holder "${PREFSCAN_COPYRIGHT}")
file(CONFIGURE OUTPUT ${prefscan_deb_dir}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: prefscan
Upstream-Contact: @PREFSCAN_CONTACT@

Files: *
Copyright: @prefscan_copyright_holder@
License: Expat
@prefscan_license_text@
")

# The changelog: one entry, this version's, its items as CHANGELOG.md has
# them ("- " items become "  * ", their continuation lines move two columns
# right, and the Markdown code quotes go).
string(REGEX REPLACE "(^|\n)- " "\\1  * " prefscan_changes "${PREFSCAN_RELEASE_CHANGES}")
string(REGEX REPLACE "(^|\n)  ([^ *])" "\\1    \\2" prefscan_changes "${prefscan_changes}")
string(REPLACE "`" "" prefscan_changes "${prefscan_changes}")
file(CONFIGURE OUTPUT ${prefscan_deb_dir}/changelog @ONLY CONTENT
"prefscan (@PROJECT_VERSION@) unstable; urgency=medium

@prefscan_changes@
 -- @PREFSCAN_CONTACT@  @PREFSCAN_RELEASE_DAY_RFC@
")

# Compressed copies, made in the build.
set(prefscan_compressed)
foreach(pair "${PROJECT_BINARY_DIR}/prefscan.1;prefscan.1.gz"
             "${prefscan_deb_dir}/changelog;changelog.gz"
             "${PROJECT_SOURCE_DIR}/README.md;README.md.gz")
  list(GET pair 0 plain)
  list(GET pair 1 name)
  add_custom_command(
    OUTPUT ${prefscan_deb_dir}/${name}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" >\"$2\"" ${PREFSCAN_GZIP} ${plain} ${prefscan_deb_dir}/${name}
    DEPENDS ${plain}
    COMMENT "Compressing ${name} for the Debian package"
    VERBATIM)
  list(APPEND prefscan_compressed ${prefscan_deb_dir}/${name})
endforeach()
add_custom_target(prefscan_debian_files ALL DEPENDS ${prefscan_compressed})

install(FILES ${prefscan_deb_dir}/prefscan.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT debian_man EXCLUDE_FROM_ALL)
install(FILES ${prefscan_deb_dir}/copyright ${prefscan_deb_dir}/changelog.gz
              ${prefscan_deb_dir}/README.md.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian_doc EXCLUDE_FROM_ALL)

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
# The package installs under /usr whatever CMAKE_INSTALL_PREFIX is, and
# GNUInstallDirs gives the paths under it that Debian uses.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The program, the compressed page and the documentation; not the plain
# page and files of `cmake --install`.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};prefscan;program;/"
    "${CMAKE_BINARY_DIR};prefscan;debian_man;/"
    "${CMAKE_BINARY_DIR};prefscan;debian_doc;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
