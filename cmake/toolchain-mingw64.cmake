# 64-bit Windows (x86-64), with Debian's g++-mingw-w64-x86-64-posix; its
# programs run under Debian's wine64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MURIVEX_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-cross.cmake)
find_program(MURIVEX_WINE NAMES wine wine64)
if(MURIVEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MURIVEX_WINE})
endif()
