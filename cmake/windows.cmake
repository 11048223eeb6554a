# The Windows build (cmake/toolchain-mingw64.cmake): the POSIX calls the
# system is written against, implemented with Win32 (files/win), seen by every
# target before the C runtime's own headers and linked into every program; and
# the dependencies built from Debian's source packages.
set(MURIVEX_POSIX_WIN_INCLUDE ${CMAKE_SOURCE_DIR}/files/win/include)
add_library(murivex_posix_win STATIC ${CMAKE_SOURCE_DIR}/files/win/posix_win.cpp)
target_include_directories(murivex_posix_win BEFORE PUBLIC ${MURIVEX_POSIX_WIN_INCLUDE})
target_link_libraries(murivex_posix_win PUBLIC ws2_32)
# Windows 10's console (VT sequences) and its Win32 calls.
add_compile_definitions(_WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX
                        _POSIX_THREAD_SAFE_FUNCTIONS)
# mingw-w64's GCC 12 warns falsely in libstdc++'s char_traits at -O3 (a
# memcpy it believes overlapping): GCC bug 105329.
add_compile_options(-Wno-restrict)
include_directories(BEFORE ${MURIVEX_POSIX_WIN_INCLUDE})
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-include>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${MURIVEX_POSIX_WIN_INCLUDE}/posix_stdlib.h>")
link_libraries(murivex_posix_win)
include(${CMAKE_CURRENT_LIST_DIR}/windows_deps.cmake)

# The layers' POSIX test suites and harnesses stay out (MURIVEX_TESTS);
# cmake/windows_tests.cmake builds the unit tests that run under Wine, where
# the toolchain has Wine for the architecture.
if(MURIVEX_TESTS AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(windows_tests ON)
else()
  set(windows_tests OFF)
endif()
option(MURIVEX_WINDOWS_TESTS "Build the unit tests of each layer for Windows" ${windows_tests})
set(MURIVEX_TESTS OFF)

