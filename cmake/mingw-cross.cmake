# Cross-building the programs for Windows with Debian's mingw-w64 (the POSIX
# thread model, for std::thread and GoogleTest), linked statically so that a
# sysop copies the .exe files and needs no DLL. The toolchain file of a
# Windows architecture names its processor and triple, then includes this
# file. The tests run under Wine (CMAKE_CROSSCOMPILING_EMULATOR) where Wine
# runs the architecture's programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${MURIVEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MURIVEX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MURIVEX_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MURIVEX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
