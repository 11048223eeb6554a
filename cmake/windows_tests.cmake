# The unit tests of each layer, cross-built for Windows and run under Wine
# (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR): the layers' own test
# sources, less those that drive a program at a pseudo-terminal or fork
# children (the POSIX end-to-end suites and their harnesses), and those whose
# cases are POSIX's own: FIFOs in a file's place, resource limits, owners and
# modes (file_io_test, wall_file_test, wall_file_owner_test,
# settings_file_test, wall_settings_test). The Windows file calls have tests
# of their own (files/win/tests).
enable_testing()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
# GoogleTest from the source Debian ships with it (googletest).
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
include(GoogleTest)

add_subdirectory(${CMAKE_SOURCE_DIR}/testing ${CMAKE_BINARY_DIR}/testing)

function(murivex_windows_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 suite "" "DIR" "SOURCES;LINKS")
  list(TRANSFORM suite_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/${suite_DIR}/)
  add_executable(${name} ${suite_SOURCES})
  target_link_libraries(${name} PRIVATE ${suite_LINKS} gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES LABELS windows)
endfunction()

murivex_windows_suite(term_tests DIR term/tests
  SOURCES cp437_test.cpp ansi_test.cpp keys_test.cpp format_test.cpp decimal_test.cpp
  LINKS murivex_term)
# The console guard needs a console: built here, run at a pseudo-terminal by
# scripts/windows-test (script(1) gives Wine a terminal to make its console of).
add_executable(console_guard_tests ${CMAKE_SOURCE_DIR}/term/tests/console_guard_win_test.cpp)
target_link_libraries(console_guard_tests PRIVATE murivex_term gtest_main)
murivex_windows_suite(door_tests DIR door/tests
  SOURCES host_settings_test.cpp terminal_screen_test.cpp drop_file_test.cpp terminal_ini_test.cpp
          door_setup_test.cpp transport_test.cpp line_filters_test.cpp caller_watch_test.cpp
          line_pacer_test.cpp
  LINKS murivex_door murivex_testing)
murivex_windows_suite(log_tests DIR log/tests SOURCES log_file_test.cpp LINKS murivex_log murivex_testing)
murivex_windows_suite(virtual_host_tests DIR host/virtual/tests SOURCES virtual_host_test.cpp
  LINKS murivex_host_virtual)
murivex_windows_suite(wall_tests DIR module/tests
  SOURCES main_flow_test.cpp templates_test.cpp screens_test.cpp
          activity_test.cpp closing_test.cpp soak_test.cpp host_kit_test.cpp network_feed_test.cpp
  LINKS murivex_wall murivex_host_virtual murivex_door murivex_testing)
murivex_windows_suite(moderation_tests DIR board/tests SOURCES moderation_test.cpp LINKS murivex_moderation)
murivex_windows_suite(ftn_tests DIR ftn/tests
  SOURCES address_test.cpp packet_test.cpp wall_merge_test.cpp net_state_test.cpp wall_network_test.cpp
          outbound_test.cpp
  LINKS murivex_ftn murivex_testing)
# A packet and a wall file as the Linux build reads them (scripts/windows-test).
add_executable(ftn_same_bytes ${CMAKE_SOURCE_DIR}/ftn/tests/same_bytes.cpp)
target_link_libraries(ftn_same_bytes PRIVATE murivex_ftn)
murivex_windows_suite(editor_tests DIR editor/tests SOURCES number_and_name_test.cpp color_entry_test.cpp
  LINKS coloredit_lib murivex_testing)
murivex_windows_suite(templates_tests DIR templates/tests SOURCES template_paint_test.cpp LINKS murivex_templates)
murivex_windows_suite(windows_file_tests DIR files/win/tests SOURCES posix_win_test.cpp
  LINKS murivex_files murivex_testing)

# The stand-in Windows board: takes a caller on 127.0.0.1 and starts the door
# on the caller's inherited socket (door/tests/e2e/win_board_e2e_test.cpp
# calls it from the Linux side, under Wine).
add_executable(win_board ${CMAKE_SOURCE_DIR}/door/tests/e2e/win_board.cpp)
target_link_libraries(win_board PRIVATE ws2_32)
# The .zip scripts/package --windows makes (packaging/), made here as it makes
# it and checked from this machine's side: its listing, the programs' machine
# and imports (objdump), the text files' line ends.
add_test(NAME package_zip COMMAND ${MURIVEX_ZIP_COMMAND})
set_tests_properties(package_zip PROPERTIES FIXTURES_SETUP murivex_zip LABELS windows)
find_program(MURIVEX_PYTHON python3 REQUIRED)
add_test(NAME package_zip_contents
         COMMAND ${MURIVEX_PYTHON} ${CMAKE_SOURCE_DIR}/packaging/tests/windows_zip_test.py
                 ${CMAKE_BINARY_DIR}/${MURIVEX_ZIP_NAME}.zip ${MURIVEX_ZIP_ARCH} ${CMAKE_OBJDUMP}
                 ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR} ${MURIVEX_STARTER_DEF})
set_tests_properties(package_zip_contents PROPERTIES FIXTURES_REQUIRED murivex_zip LABELS windows)
