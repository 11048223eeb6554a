// What a caller types, byte by byte, through the key decoder into a one-key
// choice and a typed line. Properties: a typed line holds no control byte and
// no ESC, never more than its limit, digits only in number mode; a one-key
// choice only ever gives a key of its set.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "term/keys.h"
#include "wall/host/host.h"
#include "wall/host/host_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int mode = (data[0] & 1) != 0 ? kInputNumber : kInputText;
  const auto limit = static_cast<uint16_t>(data[1] % 80);
  for (bool utf8 : {true, false}) {
    term::KeyDecoder decoder(utf8);
    char line[81];
    LineInput input(line, limit, mode);
    for (std::size_t i = 2; i < size; ++i) {
      auto key = decoder.feed(data[i]);
      if (!key) continue;
      if (key->kind == term::KeyKind::kChar) {
        int chosen = matchWaitKey("ADRQ\r", key->ch);
        FUZZ_REQUIRE(chosen == -1 || std::strchr("ADRQ\r", chosen) != nullptr, "key %d", chosen);
      }
      if (input.feed(*key) == LineInput::Action::kDone) input = LineInput(line, limit, mode);
      std::size_t length = std::strlen(line);
      FUZZ_REQUIRE(length == input.length() && length <= limit, "length %zu", length);
      for (std::size_t k = 0; k < length; ++k) {
        auto c = static_cast<uint8_t>(line[k]);
        FUZZ_REQUIRE(c >= 0x20 && c != 0x7F, "control byte %d in a line", c);
        FUZZ_REQUIRE(mode != kInputNumber || (c >= '0' && c <= '9'), "%c in a number", c);
      }
    }
  }
  return 0;
}
