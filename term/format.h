// printf formatting into a string of whatever length the result needs: what
// both programs' printf-style output calls are built on.
#pragma once

#include <cstdarg>
#include <string>

namespace term {

// The formatted text; empty when the format cannot be applied.
__attribute__((format(printf, 1, 0))) std::string vformat(const char* format, va_list args);

}  // namespace term
