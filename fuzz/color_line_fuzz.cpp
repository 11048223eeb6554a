// The editor's colour line. Properties: a line is accepted exactly when it
// holds at least as many tokens as colours asked for; the values stored are
// the tokens' numbers modulo 256; nothing is stored past the count asked for.
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "editor/color_entry.h"
#include "editor/console.h"
#include "fuzz/fuzz_check.h"

namespace {

class LineConsole : public editor::Console {
 public:
  void setColor(uint8_t) override {}
  void write(std::string_view) override {}
  void putChar(uint8_t) override {}
  std::optional<term::Key> readKey() override { return std::nullopt; }
  std::optional<std::string> readLine(std::size_t limit) override {
    if (!line) return std::nullopt;
    std::string out = line->substr(0, limit);
    line.reset();
    return out;
  }
  void writeError(std::string_view text) override { errors += text; }
  std::optional<std::string> line;
  std::string errors;
};

// The numbers of the tokens as the line reader is meant to see them.
std::vector<uint8_t> expectedValues(const std::string& line) {
  std::vector<uint8_t> out;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t end = line.find(',', at);
    if (end == std::string::npos) end = line.size();
    if (end > at) {
      const char* p = line.c_str() + at;
      const char* stop = line.c_str() + end;
      while (p < stop && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
      bool negative = false;
      if (p < stop && (*p == '+' || *p == '-')) negative = *p++ == '-';
      uint32_t v = 0;
      while (p < stop && *p >= '0' && *p <= '9') v = v * 10u + static_cast<uint32_t>(*p++ - '0');
      out.push_back(static_cast<uint8_t>(negative ? 0u - v : v));
    }
    at = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto count = static_cast<int16_t>(1 + data[0] % 49);
  std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
  line = line.substr(0, line.find('\n'));
  line = line.substr(0, line.find('\0'));
  LineConsole console;
  console.line = line;
  uint8_t colors[templates::kTemplateColorSlots + 8];
  std::memset(colors, 0xA5, sizeof colors);
  bool ok = editor::readColorList(console, "coloredit", colors, count);

  std::vector<uint8_t> expected = expectedValues(line.substr(0, editor::kColorLineLimit));
  FUZZ_REQUIRE(ok == (expected.size() >= static_cast<std::size_t>(count)), "ok %d with %zu tokens",
               ok, expected.size());
  if (ok) {
    for (int i = 0; i < count; ++i) FUZZ_REQUIRE(colors[i] == expected[i], "colour %d", i);
  } else {
    FUZZ_REQUIRE(!console.errors.empty(), "a refused line says why");
  }
  for (std::size_t i = static_cast<std::size_t>(count); i < sizeof colors; ++i) {
    FUZZ_REQUIRE(colors[i] == 0xA5, "stored past the count at %zu", i);
  }
  return 0;
}
