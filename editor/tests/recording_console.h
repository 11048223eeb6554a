// A console that plays lines from a script (it has no keys) and keeps what is written,
// each byte with the colour attribute it was written in.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "editor/console.h"

namespace editor {

class RecordingConsole : public Console {
 public:
  struct Written {
    char byte;
    uint8_t attribute;
  };

  explicit RecordingConsole(uint8_t startAttribute = 0x07) : attribute(startAttribute) {}

  void setColor(uint8_t a) override { attribute = a; }
  void write(std::string_view text) override {
    for (char c : text) written.push_back({c, attribute});
  }
  void putChar(uint8_t ch) override { written.push_back({static_cast<char>(ch), attribute}); }
  std::optional<term::Key> readKey() override { return std::nullopt; }
  std::optional<std::string> readLine(std::size_t) override {
    if (lines.empty()) return std::nullopt;
    std::string line = lines.front();
    lines.pop_front();
    return line;
  }
  void writeError(std::string_view text) override { errors += text; }

  std::string text() const {
    std::string out;
    for (const Written& w : written) out += w.byte;
    return out;
  }

  uint8_t attribute;
  std::vector<Written> written;
  std::deque<std::string> lines;
  std::string errors;
};

}  // namespace editor
