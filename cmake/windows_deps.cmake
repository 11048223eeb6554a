# What Debian does not ship built for mingw-w64, built here from the sources
# scripts/windows-sources took from Debian's source packages: libtelnet for
# the door's telnet line, SQLite for the network link. Each under the target
# name the POSIX build finds through pkg-config and find_package, so that the
# layers link the same names on both systems.
set(MURIVEX_WIN_SOURCES "${CMAKE_BINARY_DIR}/sources" CACHE PATH
    "where scripts/windows-sources prepared libtelnet and SQLite")
if(NOT EXISTS ${MURIVEX_WIN_SOURCES}/libtelnet/libtelnet.c OR NOT EXISTS ${MURIVEX_WIN_SOURCES}/sqlite/sqlite3.c)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows-sources ${MURIVEX_WIN_SOURCES}
                  RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0)
    message(FATAL_ERROR "libtelnet and SQLite sources are missing in ${MURIVEX_WIN_SOURCES}")
  endif()
endif()

add_library(murivex_win_libtelnet STATIC ${MURIVEX_WIN_SOURCES}/libtelnet/libtelnet.c)
target_include_directories(murivex_win_libtelnet SYSTEM PUBLIC ${MURIVEX_WIN_SOURCES}/libtelnet)
target_compile_options(murivex_win_libtelnet PRIVATE -w)
# Whichever libtelnet the source lists give must build (see the header).
target_compile_options(murivex_win_libtelnet PRIVATE -include ${CMAKE_CURRENT_LIST_DIR}/libtelnet_mingw.h)
add_library(PkgConfig::LIBTELNET ALIAS murivex_win_libtelnet)
add_library(PkgConfig::TESTING_LIBTELNET ALIAS murivex_win_libtelnet)

add_library(murivex_win_sqlite STATIC ${MURIVEX_WIN_SOURCES}/sqlite/sqlite3.c)
target_include_directories(murivex_win_sqlite SYSTEM PUBLIC ${MURIVEX_WIN_SOURCES}/sqlite)
target_compile_definitions(murivex_win_sqlite PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION)
target_compile_options(murivex_win_sqlite PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS murivex_win_sqlite)
