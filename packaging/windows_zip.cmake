# Makes the Windows .zip a sysop unpacks into the door's directory: the three
# programs (stripped), README and the manual pages as text, LICENSE.txt, and
# a new board's sample WALL.DEF and WALL.CFG, all in one folder named like
# the .zip. LICENSE.txt is Murivex's licence (LICENSE) followed by the
# notices of what the statically linked programs hold (windows_notices.txt:
# libtelnet's COPYING and SQLite's LICENSE.md as in the Debian 12 source
# packages scripts/windows-sources takes, mingw-w64 10.0.0's
# COPYING.MinGW-w64-runtime.txt and winpthreads' COPYING, and GCC's Runtime
# Library Exception as the gcc-mingw-w64 packages' copyright gives it). Text
# files get CR LF line ends, for Notepad and the DOS-era editors sysops use;
# WALL.DEF is binary and goes in as it is. Every file carries one fixed time
# (SOURCE_DATE_EPOCH's, else the version's release), so a rebuild of the
# same source gives the same .zip.
#   cmake -DNAME=murivex-1.01-win64 -DOUT=DIR -DSTRIP=... -DGROFF=...
#         -DPROGRAMS=a.exe;b.exe;c.exe -DREADME=... -DPAGES=x.1;y.1;z.1
#         -DLICENSE=... -DNOTICES=... -DDEF=... -DCFG=... -P windows_zip.cmake
set(stage ${OUT}/${NAME})
file(REMOVE_RECURSE ${stage} ${OUT}/${NAME}.zip)
file(MAKE_DIRECTORY ${stage})

foreach(program IN LISTS PROGRAMS)
  get_filename_component(name ${program} NAME)
  file(COPY_FILE ${program} ${stage}/${name})
  execute_process(COMMAND ${STRIP} ${stage}/${name} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${STRIP} failed on ${name}")
  endif()
endforeach()

# TEXT (LF line ends) written to PATH with CR LF.
function(write_dos_text path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${path} "${text}")
endfunction()

file(READ ${README} text)
write_dos_text(${stage}/README.txt "${text}")
file(READ ${LICENSE} licence)
file(READ ${NOTICES} notices)
write_dos_text(${stage}/LICENSE.txt "${licence}\n${notices}")
file(READ ${CFG} text)
write_dos_text(${stage}/WALL.CFG "${text}")
file(COPY_FILE ${DEF} ${stage}/WALL.DEF)
# Each manual page as plain text, the way `man` lays it out on 80 columns:
# no overstrike for bold or underline, which Notepad would show as is.
foreach(page IN LISTS PAGES)
  get_filename_component(name ${page} NAME_WE)
  execute_process(COMMAND ${GROFF} -t -man -Tascii -P-cbou ${page}
                  OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff could not render ${page}: ${errors}")
  endif()
  write_dos_text(${stage}/${name}.txt "${text}")
endforeach()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(mtime "@$ENV{SOURCE_DATE_EPOCH}")
else()
  set(mtime "2026-05-09 00:00:00")
endif()
file(GLOB members RELATIVE ${OUT} ${stage}/*)
list(SORT members)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT}/${NAME}.zip --format=zip
                        --mtime=${mtime} -- ${members}
                WORKING_DIRECTORY ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not make ${OUT}/${NAME}.zip")
endif()
file(REMOVE_RECURSE ${stage})
