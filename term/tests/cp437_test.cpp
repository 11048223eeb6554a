/*
 * Checks the CP437 tables in both directions, and the UTF-8 writer and reader that go with them.
 * Sample bytes come first, then a round trip over bytes 1 to 255, then the characters that must be
 * refused. The two reverse lookups differ: glyphToCp437 also takes the pictures of control codes,
 * while unicodeToCp437 takes only what can be typed.
 */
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
  // Byte 0 is left out: its glyph is the blank, as for 0x20, so it would fail the uniqueness
  // check.
  for (int byte = 1; byte < 256; ++byte) {
    char32_t glyph = cp437ToUnicode(static_cast<uint8_t>(byte));
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte << " shares its glyph";
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "byte " << byte;
    // The loop never reaches 0, so value_or(0) turns a missing result into a mismatch.
    EXPECT_EQ(glyphToCp437(glyph).value_or(0), byte) << "byte " << byte;
    // 0x01 to 0x1F and 0x7F have glyphs but cannot be typed: 0x01 gives U+263A, which
    // unicodeToCp437 has to refuse.
    bool typeable = (byte >= 0x20 && byte < 0x7F) || byte >= 0x80;
    if (typeable) {
      EXPECT_EQ(unicodeToCp437(glyph).value_or(0), byte) << "byte " << byte;
    }
  }
}

TEST(Cp437Test, RefusesCharactersACallerCannotTypeInCp437) {
  // U+009B is refused although a byte 0x9B exists, because that byte stands for U+00A2.
  for (char32_t ch : {U'\u20AC', U'\u263A', U'\u2190', U'\0', U'\n', U'\x7F', U'\x9B'}) {
    EXPECT_FALSE(unicodeToCp437(ch).has_value()) << static_cast<uint32_t>(ch);
  }
  // A control character is no glyph: only the picture of one gives its byte.
  for (char32_t ch : {U'\u20AC', U'\0', U'\x01', U'\n', U'\x7F', U'\x9B'}) {
    EXPECT_FALSE(glyphToCp437(ch).has_value()) << static_cast<uint32_t>(ch);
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

TEST(Cp437Test, ReadsUtf8AsDecodersMust) {
  // kCutShort means a valid beginning that lacks bytes, such as E2 94. C3 followed by '(' is
  // kInvalid, since no further byte could complete it.
  struct Case {
    std::string text;
    Utf8Read read;
    char32_t ch;       // with kChar
    std::size_t next;  // where at stands afterwards
  } cases[] = {
      {"A", Utf8Read::kChar, U'A', 1},
      {"\xc3\xa9x", Utf8Read::kChar, U'\u00e9', 2},
      {"\xe2\x94\x80", Utf8Read::kChar, U'\u2500', 3},
      {"\xf0\x9f\x98\x80", Utf8Read::kChar, U'\U0001F600', 4},
      {"\xc3", Utf8Read::kCutShort, 0, 0},
      {"\xe2\x94", Utf8Read::kCutShort, 0, 0},
      {"\xc3(", Utf8Read::kInvalid, 0, 0},
      {"\x80", Utf8Read::kInvalid, 0, 0},
      {"\xc0\xaf", Utf8Read::kInvalid, 0, 0},          // overlong '/'
      {"\xe0\x80\xaf", Utf8Read::kInvalid, 0, 0},      // overlong '/'
      {"\xed\xa0\x80", Utf8Read::kInvalid, 0, 0},      // a surrogate
      {"\xf4\x90\x80\x80", Utf8Read::kInvalid, 0, 0},  // past U+10FFFF
      {"\xf5\x80\x80\x80", Utf8Read::kInvalid, 0, 0},
  };
  for (const Case& c : cases) {
    // A read that gives no character must leave at where it stood, hence the 0 expected in those
    // rows.
    std::size_t at = 0;
    char32_t ch = 0;
    EXPECT_EQ(readUtf8(c.text, at, ch), c.read) << c.text;
    EXPECT_EQ(at, c.next) << c.text;
    if (c.read == Utf8Read::kChar) {
      EXPECT_EQ(ch, c.ch) << c.text;
    }
  }
}

}  // namespace
}  // namespace term
