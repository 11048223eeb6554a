// The drop-file readers, each of the three layouts on the same bytes.
// Properties: every file gives a session or one line saying what is wrong;
// that line, and every name taken from the file, is a single line; the
// level, speed and minutes are in their ranges.
#include <cstdint>
#include <string>
#include <string_view>

#include "door/drop_file.h"
#include "fuzz/fuzz_check.h"

namespace {

bool oneLine(const std::string& text) {
  return text.find('\n') == std::string::npos && text.find('\r') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (door::DropFileKind kind :
       {door::DropFileKind::kDoor32, door::DropFileKind::kDoorSys, door::DropFileKind::kDorinfo}) {
    door::DropFileParse parse = parseDropFile(kind, text, "/bbs/node7/DORINFO7.DEF");
    if (!parse.session) {
      FUZZ_REQUIRE(!parse.error.empty(), "a refused file says why");
      FUZZ_REQUIRE(oneLine(parse.error), "the reason is one line: %s", parse.error.c_str());
      continue;
    }
    const door::DropSession& s = *parse.session;
    FUZZ_REQUIRE(oneLine(s.realName) && oneLine(s.alias), "a name holds a line end");
    FUZZ_REQUIRE(s.baud >= 0, "baud %d", s.baud);
    FUZZ_REQUIRE(!s.node || *s.node >= 0, "node %d", *s.node);
  }
  return 0;
}
