# cmake -P ExpectQuiet.cmake <program> [argument ...]
#
# Runs a checker and fails when it exits non-zero or prints anything at all:
# desktop-file-validate and groff report hints and warnings but still exit 0.
set(command)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 3 ${last})
    list(APPEND command "${CMAKE_ARGV${index}}")
endforeach()
if(NOT command)
    message(FATAL_ERROR "usage: cmake -P ExpectQuiet.cmake <program> [argument ...]")
endif()

execute_process(COMMAND ${command}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    list(JOIN command " " shown)
    message(FATAL_ERROR "${shown}\nexit: ${result}\n${output}")
endif()
