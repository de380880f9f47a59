# cmake -DICON_DIR=<hicolor folder> -DAPP_ID=<icon name> "-DSIZES=16;22;..."
#       -P CheckIcons.cmake
#
# Each <size>x<size>/apps/<icon name>.png is a PNG whose header says that
# size: themes and lintian take an icon's size from its folder.
cmake_minimum_required(VERSION 3.25)
foreach(variable ICON_DIR APP_ID SIZES)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not given")
    endif()
endforeach()

set(failures)
foreach(size ${SIZES})
    set(png "${ICON_DIR}/${size}x${size}/apps/${APP_ID}.png")
    if(NOT EXISTS "${png}")
        list(APPEND failures "missing: ${png}")
        continue()
    endif()
    # The signature, then the IHDR chunk: length, type, width and height.
    file(READ "${png}" header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 24 8 chunk)
    string(SUBSTRING "${header}" 32 8 width)
    string(SUBSTRING "${header}" 40 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT chunk STREQUAL "49484452")
        list(APPEND failures "not a PNG: ${png}")
    elseif(NOT width EQUAL size OR NOT height EQUAL size)
        list(APPEND failures "${png} is ${width}x${height}")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n" shown)
    message(FATAL_ERROR "${shown}")
endif()
