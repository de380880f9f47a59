# cmake -P ExpectQuiet.cmake [--ignore-lines REGEX] <program> [argument ...]
#
# Runs a checker and fails when it exits non-zero or prints anything at all
# but lines that match REGEX: desktop-file-validate and groff report hints
# and warnings but still exit 0, and appstreamcli passes a file with
# pedantic notes.
cmake_minimum_required(VERSION 3.25)
set(command)
set(ignored)
math(EXPR last "${CMAKE_ARGC} - 1")
set(index 3)
if(last GREATER_EQUAL 4 AND "${CMAKE_ARGV3}" STREQUAL "--ignore-lines")
    set(ignored "${CMAKE_ARGV4}")
    set(index 5)
endif()
if(index GREATER last)
    message(FATAL_ERROR "usage: cmake -P ExpectQuiet.cmake [--ignore-lines REGEX] <program> [argument ...]")
endif()
foreach(index RANGE ${index} ${last})
    list(APPEND command "${CMAKE_ARGV${index}}")
endforeach()

execute_process(COMMAND ${command}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(said "${output}")
if(ignored)
    string(REPLACE ";" "\\;" said "${said}")
    string(REPLACE "\n" ";" lines "${said}")
    list(FILTER lines EXCLUDE REGEX "${ignored}")
    list(FILTER lines EXCLUDE REGEX "^$")
    set(said "${lines}")
endif()
if(NOT result EQUAL 0 OR NOT said STREQUAL "")
    list(JOIN command " " shown)
    message(FATAL_ERROR "${shown}\nexit: ${result}\n${output}")
endif()
