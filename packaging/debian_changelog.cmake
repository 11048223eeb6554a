# The package's Debian changelog, made from the tree's packaging/changelog:
# one entry a version, newest first, each with its own date, so that an
# upgrade tells the sysop what the new version brings. The entry at the top
# must be the version being built; a version without an entry of its own is
# refused, and so is a file that breaks the rules below, each fault named.
# An entry is
#
#   murivex (VERSION) DISTRIBUTION; urgency=URGENCY
#
#     * what changed, indented
#
#    -- @MURIVEX_MAINTAINER@  Thu, 24 Dec 2026 12:00:00 +0000
#
# with the date in UTC (+0000), later than the entry's below it; the
# maintainer of the build answers for each entry. Included by
# packaging/CMakeLists.txt, or run as a script (the test of it):
#   cmake -DCHANGELOG=FILE -DVERSION=1.01-1 -DMAINTAINER="Name <address>"
#         -DOUT=FILE -P debian_changelog.cmake

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# Writes CHANGELOG to OUT for the package of VERSION, with MAINTAINER in
# each entry's last line; a fatal error names the first fault.
function(murivex_debian_changelog changelog version maintainer out)
  file(READ ${changelog} text)
  # Read line by line as a CMake list: the list's own separator and the
  # brackets that would hold it stand in as control characters the file
  # has none of (the file written is the original; a message shows a line
  # as it is).
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open}" text "${text}")
  string(REPLACE "]" "${close}" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(day "([A-Z][a-z][a-z]), ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9])")
  set(time "([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) \\+0000")
  set(versions)
  set(dates)
  set(entry "")  # the version of the entry being read
  set(said 0)    # its lines of what changed
  set(signed 1)  # whether it has its last line
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REPLACE "${semicolon}" ";" shown "${line}")
    string(REPLACE "${open}" "[" shown "${shown}")
    string(REPLACE "${close}" "]" shown "${shown}")
    if(line MATCHES "^murivex \\(([^() ]+)\\) [a-z0-9-]+${semicolon} urgency=[a-z]+$")
      if(NOT signed)
        message(FATAL_ERROR "${changelog}: the entry of ${entry} has no last line "
                            "\" -- NAME  DATE\" before line ${number}")
      endif()
      set(entry ${CMAKE_MATCH_1})
      if(entry IN_LIST versions)
        message(FATAL_ERROR "${changelog}:${number}: a second entry of ${entry}: "
                            "each version has one entry")
      endif()
      list(APPEND versions ${entry})
      set(said 0)
      set(signed 0)
    elseif(line MATCHES "^ -- ")
      if(entry STREQUAL "" OR signed)
        message(FATAL_ERROR "${changelog}:${number}: a last line that ends no entry")
      endif()
      if(NOT line MATCHES "^ -- [^ ].*  (${day} ${time})$")
        message(FATAL_ERROR "${changelog}:${number}: the entry of ${entry} ends with "
                            "\"${shown}\", not \" -- NAME  Thu, 24 Dec 2026 12:00:00 +0000\" "
                            "(a date in UTC)")
      endif()
      set(date "${CMAKE_MATCH_1}")
      set(parts ${CMAKE_MATCH_5} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_6} ${CMAKE_MATCH_7}
                ${CMAKE_MATCH_8})
      if(NOT said)
        message(FATAL_ERROR "${changelog}:${number}: the entry of ${entry} says nothing of "
                            "what changed")
      endif()
      # A key that sorts as the dates do: YYYYMMDDhhmmss.
      list(POP_FRONT parts key month)
      list(FIND months ${month} month)
      if(month LESS 0)
        message(FATAL_ERROR "${changelog}:${number}: \"${date}\" names no month")
      endif()
      math(EXPR month "${month} + 1")
      foreach(part ${month} ${parts})
        string(LENGTH "${part}" digits)
        if(digits EQUAL 1)
          set(part "0${part}")
        endif()
        string(APPEND key "${part}")
      endforeach()
      foreach(previous IN LISTS dates)
        string(REGEX REPLACE "^([0-9]+) (.*)$" "\\1" earlier "${previous}")
        string(REGEX REPLACE "^([0-9]+) (.*)$" "\\2" above "${previous}")
        if(key STREQUAL earlier)
          message(FATAL_ERROR "${changelog}:${number}: ${entry} has the date of ${above} "
                              "(${date}): each version's entry has its own")
        endif()
        if(NOT key STRLESS earlier)
          message(FATAL_ERROR "${changelog}:${number}: ${entry} is dated ${date}, after "
                              "${above} above it: the newest entry comes first")
        endif()
      endforeach()
      list(APPEND dates "${key} ${entry}")
      set(signed 1)
    elseif(line MATCHES "^  +[^ ]")
      if(entry STREQUAL "" OR signed)
        message(FATAL_ERROR "${changelog}:${number}: a line outside any entry: ${shown}")
      endif()
      set(said 1)
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "${changelog}:${number}: neither an entry's first line, its text nor its "
                          "last line: ${shown}")
    endif()
  endforeach()
  if(NOT signed)
    message(FATAL_ERROR "${changelog}: the entry of ${entry} has no last line \" -- NAME  DATE\"")
  endif()
  set(top "")
  if(versions)
    list(GET versions 0 top)
  endif()
  if(NOT top STREQUAL version)
    message(FATAL_ERROR "${changelog} has no entry for murivex ${version} at its top: add one; "
                        "each version gets its own, newest first, with its own date and what "
                        "it brings")
  endif()
  set(MURIVEX_MAINTAINER "${maintainer}")
  configure_file(${changelog} ${out} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  murivex_debian_changelog(${CHANGELOG} ${VERSION} "${MAINTAINER}" ${OUT})
endif()
