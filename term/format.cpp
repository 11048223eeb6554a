/*
 * Formats into a stack buffer first and, when the result does not fit, again into a string of the
 * measured length.
 */
#include "term/format.h"

#include <cstdio>

namespace term {

std::string vformat(const char* format, va_list args) {
  va_list again;
  // The first vsnprintf uses up args; a second pass needs this copy.
  va_copy(again, args);
  char small[256];
  int needed = std::vsnprintf(small, sizeof small, format, args);
  std::string out;
  if (needed >= 0 && static_cast<std::size_t>(needed) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(needed));
  } else if (needed >= 0) {
    out.resize(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<std::size_t>(needed));
  }
  va_end(again);
  return out;
}

}  // namespace term
