/*
 * Sorts the command line into one of four start actions and composes the texts that answer it.
 * Nothing here prints or exits: the caller gets an enum value or a string and picks the stream and
 * the exit status itself.
 */
#include "editor/arguments.h"

#include <cstring>

namespace editor {

namespace {

// Who made it; the wall module shows the same line.
constexpr const char* kMakersNotice = "Made by the Murivex developers, 2026";
constexpr const char* kVersionDate = "May 09 1995";

}  // namespace

StartAction readArguments(int argc, const char* const* argv) {
  // An argc of 0 counts as no arguments too, and argv[1] is read only behind the argc == 2 tests.
  // "--help --version" makes argc 3 and so falls through to kRefused.
  if (argc <= 1) return StartAction::kDialogue;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return StartAction::kHelp;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return StartAction::kVersion;
  return StartAction::kRefused;
}

namespace {

// Both public lines are built here, so for one program name they differ in the version alone.
std::string bannerOf(const char* programName, const char* version) {
  return std::string(programName) + " v" + version + "  " + kMakersNotice + " " + kVersionDate +
         "\n";
}

}  // namespace

std::string bannerLine(const char* programName) {
  return bannerOf(programName, "1.0");
}

std::string versionLine(const char* programName) {
  return bannerOf(programName, MURIVEX_VERSION);
}

std::string usageText(const char* programName) {
  return "Usage: " + std::string(programName) +
         " [--help | --version]\n"
         "\n"
         "Builds the wall's colour templates one at a time at the console and\n"
         "writes them to COLOR.DEF in the current directory; install that file\n"
         "beside the wall module as <module>.DEF. A COLOR.DEF that holds templates\n"
         "is first kept as COLOR.BAK (replacing an older COLOR.BAK).\n"
         "\n"
         "  --help     show this text and end\n"
         "  --version  show the version and end\n"
         "\n"
         "Exit status: 0 done; 1 COLOR.DEF could not be begun, a colour list\n"
         "without enough values, or the input ended; 2 a wrong argument;\n"
         "255 a template could not be written.\n";
}

}  // namespace editor
