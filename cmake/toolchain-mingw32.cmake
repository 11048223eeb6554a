# 32-bit Windows (i686), for the boards that still run 32-bit, with Debian's
# g++-mingw-w64-i686-posix. Debian 12's wine64 cannot run a 32-bit program
# (that needs wine32:i386) and still ends with status 0, so no emulator is set
# and the build makes the programs only; its starter templates come from a
# coloredit that runs here (MURIVEX_STARTER_COLOREDIT, tools/CMakeLists.txt).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MURIVEX_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-cross.cmake)
