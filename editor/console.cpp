#include "editor/console.h"

#include <cstdarg>
#include <cstdio>

namespace {

__attribute__((format(printf, 1, 0))) std::string formatted(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  char small[256];
  int length = std::vsnprintf(small, sizeof small, format, args);
  std::string out;
  if (length < 0) {
    va_end(again);
    return out;
  }
  if (static_cast<std::size_t>(length) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(length));
  } else {
    out.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return out;
}

}  // namespace

void Console::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formatted(format, args);
  va_end(args);
  write(text);
}

void Console::printError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formatted(format, args);
  va_end(args);
  writeError(text);
}
