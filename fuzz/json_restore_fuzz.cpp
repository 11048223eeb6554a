// The JSON restore: any bytes read as a wall export, as `murivex restore`
// reads a file. Properties: a refused file gives no entries and one line
// naming the fault, valid UTF-8 with no control character in it (it goes to
// the sysop's terminal and the log); an accepted file gives at most nine
// entries whose records survive an export and a second restore exactly, and
// whose export is the same when made again.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "board/wall_entry.h"
#include "exports/wall_json.h"
#include "fuzz/fuzz_check.h"
#include "term/cp437.h"

namespace {

// The first character that may not reach a terminal, as a reason; empty when
// there is none.
std::string terminalFault(const std::string& line) {
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t from = at;
    char32_t ch = 0;
    if (term::readUtf8(line, at, ch) != term::Utf8Read::kChar)
      return "no UTF-8 at byte " + std::to_string(from);
    if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F))
      return "control character " + std::to_string(static_cast<uint32_t>(ch)) + " at byte " +
             std::to_string(from);
  }
  return {};
}

// The bytes of a field up to its terminator (or the whole field): all that a
// record means.
std::string_view meant(const char* field, std::size_t size) {
  return {field, strnlen(field, size)};
}

bool sameRecord(const board::WallEntry& a, const board::WallEntry& b) {
  return meant(a.text, sizeof a.text) == meant(b.text, sizeof b.text) &&
         meant(a.author, sizeof a.author) == meant(b.author, sizeof b.author) &&
         board::entryTime(a) == board::entryTime(b) && a.templateIndex == b.templateIndex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  exports::WallJsonRead read = exports::parseWallJson(text);
  if (!read.ok) {
    FUZZ_REQUIRE(read.entries.empty(), "a refused file gave %zu entries", read.entries.size());
    FUZZ_REQUIRE(!read.error.empty(), "a refused file says why");
    std::string bad = terminalFault(read.error);
    FUZZ_REQUIRE(bad.empty(), "the reason holds %s: %s", bad.c_str(), read.error.c_str());
    return 0;
  }
  FUZZ_REQUIRE(read.error.empty(), "an accepted file has a fault: %s", read.error.c_str());
  FUZZ_REQUIRE(read.entries.size() <= 9, "%zu entries accepted", read.entries.size());
  std::string exported = exports::renderWallJson(read.entries);
  exports::WallJsonRead again = exports::parseWallJson(exported);
  FUZZ_REQUIRE(again.ok, "its own export is refused: %s", again.error.c_str());
  FUZZ_REQUIRE(again.entries.size() == read.entries.size(), "%zu entries, then %zu",
               read.entries.size(), again.entries.size());
  for (std::size_t i = 0; i < read.entries.size(); ++i)
    FUZZ_REQUIRE(sameRecord(read.entries[i], again.entries[i]), "entry %zu changed", i + 1);
  FUZZ_REQUIRE(exports::renderWallJson(again.entries) == exported, "a second export differs");
  return 0;
}
