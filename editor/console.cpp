/*
 * Formats printf-style arguments into one string and hands it to the virtual write() or
 * writeError(), so every console receives finished text.
 */
#include "editor/console.h"

#include <cstdarg>

#include "term/format.h"

namespace editor {

void Console::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = term::vformat(format, args);
  va_end(args);
  write(text);
}

void Console::printError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = term::vformat(format, args);
  va_end(args);
  writeError(text);
}

}  // namespace editor
