// What coloredit is asked to do by its command line. The dialogue takes no
// arguments; --help and --version answer and end, touching no file, and
// anything else is refused the same way, so that a mistaken start never
// begins a new template file.
#pragma once

#include <string>

namespace editor {

enum class StartAction {
  kDialogue,  // no arguments
  kHelp,      // --help: the usage on standard output, status 0
  kVersion,   // --version: the version line on standard output, status 0
  kRefused,   // anything else: a line naming it and the usage on standard error
};

// A wrong argument; apart from the dialogue's own statuses.
inline constexpr int kExitUsage = 2;

StartAction readArguments(int argc, const char* const* argv);

// "<name> v1.0  <maker's notice> <date>\n": the banner every run starts with.
// Its "1.0" is the dialogue's own, not the package's version.
std::string bannerLine(const char* programName);
// The same line with the package's version: what --version prints.
std::string versionLine(const char* programName);
std::string usageText(const char* programName);

}  // namespace editor
