# cmake -DVERSION=<version> -DCHANGELOG=<file> -DMETAINFO=<file> -DMANPAGE=<file>
#       -P CheckVersions.cmake
#
# The Debian changelog's newest entry (less its Debian revision), the
# metainfo's newest release and the manual page's footer name the project's
# version, and the same day for it; lintian and software centres read them,
# so a release that misses one of them fails here.
cmake_minimum_required(VERSION 3.25)
foreach(variable VERSION CHANGELOG METAINFO MANPAGE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not given")
    endif()
endforeach()

set(failures)

file(STRINGS "${CHANGELOG}" first_line LIMIT_COUNT 1)
if(NOT first_line MATCHES "^preschool-toys \\(([^)-]*)-[^)-]+\\) ")
    list(APPEND failures "${CHANGELOG}: first line is not a changelog entry: ${first_line}")
elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    list(APPEND failures "${CHANGELOG}: newest entry is ${CMAKE_MATCH_1}")
endif()

# The newest entry's trailer: " -- Name <address>  Thu, 24 Dec 2026 12:00:00 +0000".
set(release_day)
file(STRINGS "${CHANGELOG}" trailers REGEX "^ -- ")
list(GET trailers 0 trailer)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day "${CMAKE_MATCH_1}")
    set(year "${CMAKE_MATCH_3}")
    list(FIND months "${CMAKE_MATCH_2}" month)
    if(month GREATER_EQUAL 0)
        math(EXPR month "${month} + 1")
        string(LENGTH "${day}" day_digits)
        if(day_digits EQUAL 1)
            set(day "0${day}")
        endif()
        if(month LESS 10)
            set(month "0${month}")
        endif()
        set(release_day "${year}-${month}-${day}")
    endif()
endif()
if(NOT release_day)
    list(APPEND failures "${CHANGELOG}: the newest entry's trailer has no date: ${trailer}")
endif()

file(READ "${METAINFO}" metainfo)
if(NOT metainfo MATCHES "<release version=\"([^\"]*)\" date=\"([^\"]*)\"")
    list(APPEND failures "${METAINFO}: no release with a version and a date")
elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    list(APPEND failures "${METAINFO}: newest release is ${CMAKE_MATCH_1}")
elseif(release_day AND NOT CMAKE_MATCH_2 STREQUAL release_day)
    list(APPEND failures "${METAINFO}: newest release is dated ${CMAKE_MATCH_2}, the changelog ${release_day}")
endif()

file(STRINGS "${MANPAGE}" title_line REGEX "^\\.TH ")
if(NOT title_line MATCHES "\"preschool-toys ([^\"]*)\"")
    list(APPEND failures "${MANPAGE}: .TH names no version: ${title_line}")
elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    list(APPEND failures "${MANPAGE}: names version ${CMAKE_MATCH_1}")
endif()
if(NOT title_line MATCHES "^\\.TH [^ ]+ [0-9]+ \"?([0-9-]+)\"? ")
    list(APPEND failures "${MANPAGE}: .TH names no date: ${title_line}")
elseif(release_day AND NOT CMAKE_MATCH_1 STREQUAL release_day)
    list(APPEND failures "${MANPAGE}: is dated ${CMAKE_MATCH_1}, the changelog ${release_day}")
endif()

if(failures)
    list(JOIN failures "\n" shown)
    message(FATAL_ERROR "version ${VERSION} expected:\n${shown}")
endif()
