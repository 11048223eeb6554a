#include "term/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace term {
namespace {

TEST(Cp437Test, GivesThePcGlyphOfEveryKindOfByte) {
  const struct {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'},
      {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x41, U'A'},      {0x7F, U'\u2302'},
      {0x80, U'\u00C7'}, {0x9B, U'\u00A2'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'},
      {0xCD, U'\u2550'}, {0xD8, U'\u256A'}, {0xE1, U'\u00DF'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437ToUnicode(c.byte), c.glyph) << int{c.byte};
}

TEST(Cp437Test, EveryByteHasItsOwnGlyphAndTypedCharactersComeBack) {
  std::set<char32_t> seen;
  for (int byte = 1; byte < 256; ++byte) {
    char32_t glyph = cp437ToUnicode(static_cast<uint8_t>(byte));
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte << " shares its glyph";
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "byte " << byte;
    bool typeable = (byte >= 0x20 && byte < 0x7F) || byte >= 0x80;
    if (typeable) {
      EXPECT_EQ(unicodeToCp437(glyph).value_or(0), byte) << "byte " << byte;
    }
  }
}

TEST(Cp437Test, RefusesCharactersACallerCannotTypeInCp437) {
  for (char32_t ch : {U'\u20AC', U'\u263A', U'\u2190', U'\0', U'\n', U'\x7F', U'\x9B'}) {
    EXPECT_FALSE(unicodeToCp437(ch).has_value()) << static_cast<uint32_t>(ch);
  }
}

TEST(Cp437Test, EncodesUtf8OfEveryLength) {
  std::string out;
  for (char32_t ch : {U'A', U'\u00E9', U'\u2500', U'\U0001F600'}) appendUtf8(out, ch);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80");
  std::string glyphs;
  for (char c : std::string("\x01 \xC4\xB3")) appendCp437AsUtf8(glyphs, static_cast<uint8_t>(c));
  EXPECT_EQ(glyphs, "\xE2\x98\xBA \xE2\x94\x80\xE2\x94\x82");
}

}  // namespace
}  // namespace term
