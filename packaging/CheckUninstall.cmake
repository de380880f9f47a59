# cmake -DBUILD_DIR=<build folder> -DWORK=<scratch folder> -P CheckUninstall.cmake
#
# Installs the build into a scratch prefix that has bin/ and share/man/ as a
# system's /usr/local has, takes the install back with Uninstall.cmake, and
# checks that the prefix is as it was: no file and no empty folder left. The
# build folder's own install_manifest.txt is not touched (this install writes
# install_manifest_Unspecified.txt).
cmake_minimum_required(VERSION 3.25)
foreach(variable BUILD_DIR WORK)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not given")
    endif()
endforeach()

set(prefix "${WORK}/prefix")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${prefix}/bin" "${prefix}/share/man")
file(GLOB_RECURSE before LIST_DIRECTORIES true RELATIVE "${prefix}" "${prefix}/*")

execute_process(COMMAND ${CMAKE_COMMAND} -DCMAKE_INSTALL_PREFIX=${prefix}
                        -DCMAKE_INSTALL_COMPONENT=Unspecified -P ${BUILD_DIR}/cmake_install.cmake
    RESULT_VARIABLE result OUTPUT_QUIET)
set(manifest "${BUILD_DIR}/install_manifest_Unspecified.txt")
if(NOT result EQUAL 0 OR NOT EXISTS "${manifest}")
    message(FATAL_ERROR "the install into ${prefix} failed: ${result}")
endif()
foreach(installed bin/Project1 share/applications/io.github.preschooltoys.Project1.desktop
                  share/man/man1/Project1.1.gz)
    if(NOT EXISTS "${prefix}/${installed}")
        message(FATAL_ERROR "not installed: ${installed}")
    endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DPREFIX=${prefix}
                        -P ${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the uninstall failed: ${result}")
endif()
file(GLOB_RECURSE after LIST_DIRECTORIES true RELATIVE "${prefix}" "${prefix}/*")
if(NOT before STREQUAL after)
    list(REMOVE_ITEM after ${before})
    message(FATAL_ERROR "left after the uninstall: ${after}")
endif()
file(REMOVE_RECURSE "${WORK}")
