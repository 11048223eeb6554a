// coloredit: the sysop's colour template editor. Writes COLOR.DEF in the
// current directory; takes no arguments but --help and --version.
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "editor/arguments.h"
#include "editor/dialogue.h"
#include "editor/stdio_console.h"
#include "term/terminal_guard.h"

int main(int argc, char** argv) {
  // A closed standard stream must not become the template file: with standard
  // output closed, COLOR.DEF would take descriptor 1 and receive the dialogue.
  term::openClosedStandardDescriptors();
  term::standardStreamsAsBytes();
  const char* argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "coloredit";
  char programName[editor::kProgramNameSize];
  editor::formProgramName(argv0, programName);
  // Answered before the console takes the terminal and before any file is
  // looked at.
  switch (editor::readArguments(argc, argv)) {
    case editor::StartAction::kDialogue:
      break;
    case editor::StartAction::kHelp:
      std::fputs(editor::usageText(programName).c_str(), stdout);
      return editor::kExitDone;
    case editor::StartAction::kVersion:
      std::fputs(editor::versionLine(programName).c_str(), stdout);
      return editor::kExitDone;
    case editor::StartAction::kRefused:
      std::fprintf(stderr, "%s: unknown argument: %s\n%s", programName, argv[1],
                   editor::usageText(programName).c_str());
      return editor::kExitUsage;
  }

  // The locale says whether the terminal speaks UTF-8 (CP437 texts are then
  // sent as their Unicode characters) or takes bytes as they are.
  std::setlocale(LC_CTYPE, "");
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  int status;
  {
    editor::StdioConsole console(utf8);
    status = editor::runEditor(console, argv0);
  }
  return status;
}
