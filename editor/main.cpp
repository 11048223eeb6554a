// coloredit: the sysop's colour template editor. Writes COLOR.DEF in the
// current directory; takes no arguments.
#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "editor/dialogue.h"
#include "editor/stdio_console.h"

int main(int, char** argv) {
  // The locale says whether the terminal speaks UTF-8 (CP437 texts are then
  // sent as their Unicode characters) or takes bytes as they are.
  std::setlocale(LC_CTYPE, "");
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  int status;
  {
    StdioConsole console(utf8);
    status = runEditor(console, argv[0] != nullptr ? argv[0] : "coloredit");
  }
  return status;
}
