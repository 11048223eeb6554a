#include "term/keys.h"

#include <gtest/gtest.h>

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
  if (auto key = decoder.flush()) out += "|" + describe(*key);
  return out;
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
      {false, "\xc3\xa9\x82", "<C3><A9><82>"},  // a CP437 terminal's bytes as they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keysOf(c.utf8, c.bytes), c.keys) << c.bytes;
  }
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
