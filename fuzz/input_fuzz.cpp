// What a caller types, byte by byte, through the key decoder into a one-key
// choice and a typed line. Properties: a typed line holds no control byte and
// no ESC, never more than its limit, digits only in number mode; a one-key
// choice only ever gives a key of its set; no character comes from a form no
// UTF-8 decoder may take (an overlong form, a surrogate): each character key
// is a byte typed as it is (ASCII on a UTF-8 terminal, any byte on a CP437
// line) or the shortest UTF-8 form of that character, so no character is given
// more often than the typing holds one of those.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "host/host.h"
#include "host/host_kit.h"
#include "term/cp437.h"
#include "term/keys.h"

namespace {

// Occurrences of a byte string in the typing, overlapping ones included.
std::size_t occurrences(std::string_view typing, std::string_view form) {
  std::size_t n = 0;
  for (std::size_t at = typing.find(form); at != std::string_view::npos;
       at = typing.find(form, at + 1)) {
    ++n;
  }
  return n;
}

void checkCharacterSources(std::string_view typing, const std::array<std::size_t, 256>& given,
                           bool utf8) {
  for (int ch = 0; ch < 256; ++ch) {
    std::size_t count = given[static_cast<std::size_t>(ch)];
    if (count == 0) continue;
    std::size_t sources = 0;
    if (!utf8 || ch < 0x80) sources += occurrences(typing, std::string(1, static_cast<char>(ch)));
    if (ch >= 0x80) {
      std::string shortest;
      term::appendCp437AsUtf8(shortest, static_cast<uint8_t>(ch));
      sources += occurrences(typing, shortest);
    }
    FUZZ_REQUIRE(count <= sources, "character %d given %zu times from %zu sources (utf8 %d)", ch,
                 count, sources, utf8 ? 1 : 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int mode = (data[0] & 1) != 0 ? host::kInputNumber : host::kInputText;
  const auto limit = static_cast<uint16_t>(data[1] % 80);
  std::string_view typing(reinterpret_cast<const char*>(data) + 2, size - 2);
  for (bool utf8 : {true, false}) {
    term::KeyDecoder decoder(utf8);
    char line[81];
    host::LineInput input(line, limit, mode);
    std::array<std::size_t, 256> given{};
    auto take = [&](const term::Key& key) {
      if (key.kind == term::KeyKind::kChar) {
        ++given[key.ch];
        int chosen = host::matchWaitKey("ADRQ\r", key.ch);
        FUZZ_REQUIRE(chosen == -1 || std::strchr("ADRQ\r", chosen) != nullptr, "key %d", chosen);
      }
      if (input.feed(key) == host::LineInput::Action::kDone)
        input = host::LineInput(line, limit, mode);
      std::size_t length = std::strlen(line);
      FUZZ_REQUIRE(length == input.length() && length <= limit, "length %zu", length);
      for (std::size_t k = 0; k < length; ++k) {
        auto c = static_cast<uint8_t>(line[k]);
        FUZZ_REQUIRE(c >= 0x20 && c != 0x7F, "control byte %d in a line", c);
        FUZZ_REQUIRE(mode != host::kInputNumber || (c >= '0' && c <= '9'), "%c in a number", c);
      }
    };
    for (char byte : typing) {
      if (auto key = decoder.feed(static_cast<uint8_t>(byte))) take(*key);
    }
    while (auto key = decoder.flush()) take(*key);
    checkCharacterSources(typing, given, utf8);
  }
  return 0;
}
