#include "term/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace term {
namespace {

std::string describe(const Key& key) {
  if (key.kind == KeyKind::kLeft) return "<Left>";
  if (key.kind == KeyKind::kOther) return "<Other>";
  if (key.ch >= 0x21 && key.ch < 0x7F) return std::string(1, static_cast<char>(key.ch));
  char hex[8];
  std::snprintf(hex, sizeof hex, "<%02X>", key.ch);
  return hex;
}

// The keys a run of bytes gives, then what a quiet line flushes.
std::string keysOf(bool utf8, const std::string& bytes) {
  KeyDecoder decoder(utf8);
  std::string out;
  for (unsigned char b : bytes) {
    if (auto key = decoder.feed(b)) out += describe(*key);
  }
  std::string flushed;
  while (auto key = decoder.flush()) flushed += describe(*key);
  if (!flushed.empty()) out += "|" + flushed;
  return out;
}

// Every key a run of bytes gives, up to what a quiet line flushes.
std::string everyKey(bool utf8, const std::string& bytes) {
  std::string keys = keysOf(utf8, bytes);
  std::erase(keys, '|');
  return keys;
}

TEST(KeyDecoderTest, SwallowsSequencesWholeAndTellsLeftFromTheRest) {
  const struct {
    bool utf8;
    const char* bytes;
    const char* keys;
  } cases[] = {
      {true, "aQ\r\x08\x7f", "aQ<0D><08><7F>"},
      {true, "\x1b[D\x1bOD", "<Left><Left>"},
      {true, "\x1b[Ax\x1b[15~y\x1b[1;5Dz\x1bOPq", "<Other>x<Other>y<Other>z<Other>q"},
      {true, "\x1bx", "<Other>"},               // Alt-x
      {true, "\x1b", "|<Other>"},               // the Escape key, once the line is quiet
      {true, "\x1b[1;", "|<Other>"},            // a cut-off sequence is dropped
      {true, "\x1b\x1b[D", "<Other><Left>"},    // Escape, then Left
      {true, "\x1b[\x1b[A", "<Other><Other>"},  // cut off by the next sequence
      {true, "\x1bO\x1b[D", "<Other><Left>"},
      {true, "\xc3\xa9\xe2\x94\x80", "<82><C4>"},  // UTF-8 in, CP437 out
      {true, "\xe2\x82\xac!", "<Other>!"},         // the euro: no CP437 byte
      {true, "\xc3(", "("},                        // a broken character is dropped
      {true, "\xff\x80", "<Other><Other>"},        // no lead bytes
      {true, "\xe2\x94", "|<Other>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keysOf(c.utf8, c.bytes), c.keys) << c.bytes;
  }
}

// What UTF-8 decoders must refuse is refused on a UTF-8 terminal, and stays
// CP437 bytes on a CP437 line: an overlong form never becomes the character
// it spells, nor does a surrogate or a code point past U+10FFFF.
TEST(KeyDecoderTest, RefusesOverlongFormsAndSurrogates) {
  const struct {
    const char* bytes;
    const char* onUtf8;
    const char* onCp437;
  } cases[] = {
      {"\xe0\x80\xaf", "<Other><Other>", "<E0><80><AF>"},  // '/' in three bytes
      {"\xc0\xaf", "<Other><Other>", "<C0><AF>"},          // '/' in two
      {"\xe0\x83\xa9", "<Other><Other>", "<E0><83><A9>"},  // an overlong e acute
      {"\xf0\x80\x81\x82", "<Other><Other><Other>", "<F0><80><81><82>"},
      {"\xed\xa0\x80", "<Other><Other>", "<ED><A0><80>"},  // a surrogate
      {"\xf4\x90\x80\x80", "<Other><Other><Other>", "<F4><90><80><80>"},
      {"\xe0\xa0\x80", "<Other>", "<E0><A0><80>"},  // the shortest U+0800: valid, not CP437
  };
  for (const auto& c : cases) {
    EXPECT_EQ(everyKey(true, c.bytes), c.onUtf8) << c.bytes;
    EXPECT_EQ(everyKey(false, c.bytes), c.onCp437) << c.bytes;
  }
}

// A caller's UTF-8 terminal behind a board that passes its keys through to a
// CP437 door: each valid character CP437 has is read as that character; any
// other byte stays the CP437 byte it is, in the order typed.
TEST(KeyDecoderTest, ReadsValidUtf8OnACp437Line) {
  const struct {
    const char* bytes;
    const char* keys;
  } cases[] = {
      {"\x82\xc4!", "<82><C4>!"},  // a CP437 terminal's bytes as they are
      {"Caf\xc3\xa9 \xc2\xbd \xc3\xbc", "Caf<82><20><AB><20><81>"},
      {"\xe2\x94\x80\xc2\xa0", "<C4><FF>"},      // a rule's line, a no-break space
      {"\xc3\xa9\x82", "<82><82>"},              // UTF-8, then a CP437 byte
      {"\xc9\xcd\xcd\xbb", "<C9><CD><CD><BB>"},  // CP437 box corners: not CP437's
      {"\xe2\x82\xac", "<E2><82><AC>"},          // the euro: CP437 lacks it
      {"\xc3(\xc3\r", "<C3>(<C3><0D>"},          // broken off by a byte
      {"\xc3\x1b[D", "<C3><Left>"},              // by a sequence
      {"\xe2\x94", "<E2><94>"},                  // cut off: the line went quiet
  };
  for (const auto& c : cases) {
    EXPECT_EQ(everyKey(false, c.bytes), c.keys) << c.bytes;
  }
  KeyDecoder decoder(false);
  EXPECT_FALSE(decoder.feed(0xC3).has_value());
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(describe(*decoder.feed('x')), "<C3>");
  EXPECT_TRUE(decoder.pending());  // the x is yet to come
  EXPECT_EQ(describe(*decoder.flush()), "x");
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoderTest, IsPendingOnlyInsideASequence) {
  KeyDecoder decoder(true);
  EXPECT_FALSE(decoder.pending());
  EXPECT_FALSE(decoder.flush().has_value());
  EXPECT_FALSE(decoder.feed(0x1B).has_value());
  EXPECT_TRUE(decoder.pending());
  EXPECT_FALSE(decoder.feed('[').has_value());
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(describe(*decoder.feed('D')), "<Left>");
  EXPECT_FALSE(decoder.pending());
}

}  // namespace
}  // namespace term
