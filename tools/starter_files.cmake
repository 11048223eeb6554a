# Makes a new board's files at build time, for `murivex init` and the package's
# samples: WALL.DEF, the demo board's templates, made by coloredit from the
# keys the demo types (so the demo, init and the package share one source),
# and a C++ source holding that file and the sample WALL.CFG as bytes.
# A cross build's coloredit runs under EMULATOR (a command line, empty when native).
#   cmake -DCOLOREDIT=... -DEMULATOR=... -DKEYS=... -DSETTINGS=... -DWORK=... -DDEF=... -DSOURCE=... -P starter_files.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# EMULATOR runs a cross-built coloredit (Wine for Windows, qemu-user for the
# Raspberry Pi builds); empty otherwise.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} ${COLOREDIT} INPUT_FILE ${KEYS} OUTPUT_QUIET ERROR_QUIET
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/COLOR.DEF)
  message(FATAL_ERROR "coloredit did not make the demo templates from ${KEYS} (status ${status})")
endif()
file(COPY_FILE ${WORK}/COLOR.DEF ${DEF})

# Each file as a list of bytes.
function(bytes_of path out)
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," list "${hex}")
  set(${out} "${list}" PARENT_SCOPE)
endfunction()
bytes_of(${DEF} templates)
bytes_of(${SETTINGS} settings)
file(WRITE ${SOURCE}.new
     "// Made at build time by tools/starter_files.cmake: do not edit.\n"
     "#include \"tools/starter_files.h\"\n\n"
     "namespace {\n"
     "const char kTemplates[] = {${templates}};\n"
     "const char kSettings[] = {${settings}};\n"
     "}  // namespace\n\n"
     "std::string_view starterTemplates() { return {kTemplates, sizeof kTemplates}; }\n"
     "std::string_view starterSettings() { return {kSettings, sizeof kSettings}; }\n")
file(COPY_FILE ${SOURCE}.new ${SOURCE} ONLY_IF_DIFFERENT)
file(REMOVE ${SOURCE}.new)
