# cmake -DVERSION=<version> -DCHANGELOG=<file> -DMETAINFO=<file> -DMANPAGE=<file>
#       -P CheckVersions.cmake
#
# The Debian changelog's newest entry (less its Debian revision), the
# metainfo's newest release and the manual page's footer name the project's
# version; lintian and software
# centres read them, so a version bump that misses one of them fails here.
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

file(READ "${METAINFO}" metainfo)
if(NOT metainfo MATCHES "<release version=\"([^\"]*)\"")
    list(APPEND failures "${METAINFO}: no release")
elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    list(APPEND failures "${METAINFO}: newest release is ${CMAKE_MATCH_1}")
endif()

file(STRINGS "${MANPAGE}" title_line REGEX "^\\.TH ")
if(NOT title_line MATCHES "\"preschool-toys ([^\"]*)\"")
    list(APPEND failures "${MANPAGE}: .TH names no version: ${title_line}")
elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    list(APPEND failures "${MANPAGE}: names version ${CMAKE_MATCH_1}")
endif()

if(failures)
    list(JOIN failures "\n" shown)
    message(FATAL_ERROR "version ${VERSION} expected:\n${shown}")
endif()
