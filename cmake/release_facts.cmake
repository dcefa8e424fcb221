# What a release says about itself, each taken from the one file that holds
# it, so that --version, the manual page and the Debian package never
# disagree:
#
#   PROJECT_VERSION            project() in CMakeLists.txt
#   PREFSCAN_RELEASE_DATE      the date of that version's entry in CHANGELOG.md
#                              (YYYY-MM-DD); a version without an entry stops
#                              the configuration
#   PREFSCAN_RELEASE_MONTH     the same date as the manual page shows it
#                              ("December 2026")
#   PREFSCAN_RELEASE_DAY_RFC   the same date as a Debian changelog wants it
#                              ("Sun, 13 Dec 2026 00:00:00 +0000")
#   PREFSCAN_RELEASE_CHANGES   the items of that entry, one "- " line each with
#                              its continuation lines, as written
#   PREFSCAN_COPYRIGHT         the copyright line of LICENSE
#                              ("Copyright (c) 2026 the prefscan authors")
#   PREFSCAN_CONTACT           who to write to about the program and its
#                              package: the cache variable
#                              PREFSCAN_PACKAGE_MAINTAINER

set(PREFSCAN_PACKAGE_MAINTAINER "prefscan maintainers <maintainers@prefscan.example>"
    CACHE STRING "Maintainers' name and address: the package's Maintainer, the page's bug reports")
set(PREFSCAN_CONTACT "${PREFSCAN_PACKAGE_MAINTAINER}")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE)

# The changelog's entry for this version: its heading, then its lines up to
# the next heading of the same level.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md prefscan_changelog_lines)
set(prefscan_in_entry FALSE)
set(PREFSCAN_RELEASE_CHANGES "")
foreach(line IN LISTS prefscan_changelog_lines)
  if(line MATCHES "^## ")
    if(line MATCHES "^## \\[([^]]+)\\] - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$"
       AND CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
      set(prefscan_in_entry TRUE)
      set(prefscan_year ${CMAKE_MATCH_2})
      set(prefscan_month ${CMAKE_MATCH_3})
      set(prefscan_day ${CMAKE_MATCH_4})
    else()
      set(prefscan_in_entry FALSE)
    endif()
  elseif(prefscan_in_entry AND line MATCHES "^(- |  )")
    string(APPEND PREFSCAN_RELEASE_CHANGES "${line}\n")
  endif()
endforeach()
if(NOT DEFINED prefscan_year)
  message(FATAL_ERROR "CHANGELOG.md has no entry '## [${PROJECT_VERSION}] - YYYY-MM-DD' for the "
                      "version of project(); add one before building this version")
endif()
if(PREFSCAN_RELEASE_CHANGES STREQUAL "")
  message(FATAL_ERROR "The entry for ${PROJECT_VERSION} in CHANGELOG.md lists no change")
endif()
set(PREFSCAN_RELEASE_DATE "${prefscan_year}-${prefscan_month}-${prefscan_day}")

set(prefscan_month_names January February March April May June July August September October
                         November December)
math(EXPR prefscan_month_index "${prefscan_month} - 1")  # math() reads "08" as 8
list(GET prefscan_month_names ${prefscan_month_index} prefscan_month_name)
set(PREFSCAN_RELEASE_MONTH "${prefscan_month_name} ${prefscan_year}")

# The day of the week by Zeller's congruence, with January and February
# counted as months 13 and 14 of the year before; 0 is Saturday.
math(EXPR prefscan_m "${prefscan_month}")
math(EXPR prefscan_y "${prefscan_year}")
if(prefscan_m LESS 3)
  math(EXPR prefscan_m "${prefscan_m} + 12")
  math(EXPR prefscan_y "${prefscan_y} - 1")
endif()
math(EXPR prefscan_weekday "(${prefscan_day} + (13 * (${prefscan_m} + 1)) / 5 + ${prefscan_y} \
  + ${prefscan_y} / 4 - ${prefscan_y} / 100 + ${prefscan_y} / 400) % 7")
string(SUBSTRING "${prefscan_month_name}" 0 3 prefscan_month_abbreviation)
set(prefscan_weekday_names Sat Sun Mon Tue Wed Thu Fri)
list(GET prefscan_weekday_names ${prefscan_weekday} prefscan_weekday_name)
set(PREFSCAN_RELEASE_DAY_RFC
    "${prefscan_weekday_name}, ${prefscan_day} ${prefscan_month_abbreviation} ${prefscan_year} 00:00:00 +0000")

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE PREFSCAN_COPYRIGHT REGEX "^Copyright \\(c\\) .+$"
     LIMIT_COUNT 1)
if(NOT PREFSCAN_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) YEAR HOLDER'")
endif()
