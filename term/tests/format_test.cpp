#include "term/format.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace term {
namespace {

__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  std::string out = vformat(pattern, args);
  va_end(args);
  return out;
}

TEST(FormatTest, GivesTheWholeTextAtAnyLength) {
  // Lengths around the 255 that still fit the first try, and well past it,
  // where the arguments are formatted a second time.
  const std::string frame = "<|42|x>";
  for (std::size_t length : {7u, 8u, 254u, 255u, 256u, 257u, 5000u}) {
    std::string filler(length - frame.size(), 'f');
    std::string expected = "<" + filler + "|42|x>";
    EXPECT_EQ(format("<%s|%d|%c>", filler.c_str(), 42, 'x'), expected) << length;
  }
}

}  // namespace
}  // namespace term
