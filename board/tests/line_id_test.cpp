// The hash that names the wall's lines, against the published SHA-256
// examples, and the id it makes of a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "board/sha256.h"
#include "board/wall_entry.h"

namespace {

std::string hex(const board::Sha256::Digest& digest) {
  std::string out;
  for (uint8_t b : digest) {
    out += "0123456789abcdef"[b >> 4];
    out += "0123456789abcdef"[b & 0x0F];
  }
  return out;
}

// The examples of FIPS 180-2 and the empty message: one block, a message
// whose padding takes a second block, and two blocks of message.
TEST(Sha256Test, MatchesThePublishedExamples) {
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(board::Sha256::of(c.message)), c.digest) << c.message;
}

// A million 'a's, the long published example, added in pieces of every
// size from 1 to 130 bytes so that pieces end on and across block ends.
TEST(Sha256Test, AMessageAddedInPiecesHashesAsAWhole) {
  const char* million = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
  EXPECT_EQ(hex(board::Sha256::of(std::string(1000000, 'a'))), million);
  board::Sha256 hash;
  std::size_t added = 0;
  for (std::size_t piece = 1; added < 1000000; piece = piece % 130 + 1) {
    std::size_t n = std::min(piece, 1000000 - added);
    hash.update(std::string(n, 'a'));
    added += n;
  }
  EXPECT_EQ(hex(hash.finish()), million);
}

board::WallEntry entryOf(const char* text, const char* author, std::time_t when, int8_t index) {
  board::WallEntry e{};
  std::strncpy(e.text, text, sizeof e.text - 1);
  std::strncpy(e.author, author, sizeof e.author - 1);
  board::setEntryTime(e, when);
  e.templateIndex = index;
  return e;
}

// The first 8 bytes of SHA-256 over the text, a zero byte, the author, the
// four time bytes and the template byte (worked out apart from this code);
// each field changes it.
TEST(LineIdTest, IsSixteenHexDigitsOfTheRecordsHash) {
  struct Case {
    board::WallEntry entry;
    const char* id;
  } cases[] = {
      {entryOf("The newest line", "Cy", 1750000000, 2), "a8f034851f50bc02"},
      {entryOf("The newest line", "Cy", 1750000000, 1), "e5cbcb962f058571"},
      {entryOf("The newest line", "Cy", 1750000001, 2), "afa5eaf5a284e076"},
      {entryOf("The newest line", "Cz", 1750000000, 2), "c3ee2c495963be8b"},
      {entryOf("The newest line.", "Cy", 1750000000, 2), "65f7be83595386c9"},
      // The zero byte keeps the text's end apart from the author's start.
      {entryOf("The newest lin", "eCy", 1750000000, 2), "351452b19f1f2156"},
      // A template index below zero is hashed as the byte the file holds.
      {entryOf("Anon", "A", 0, -1), "b3b5ba980f43f85e"},
  };
  for (const auto& c : cases) EXPECT_EQ(board::lineId(c.entry), c.id) << c.entry.text;
}

// Two lines whose ids, when the wall used a 32-bit FNV-1a hash, were both
// 7fbd8f9c: the second was found by trying texts for a second. Their ids
// differ now.
TEST(LineIdTest, LinesMadeToCollideInTheOldShortIdDiffer) {
  board::WallEntry alices =
      entryOf("Pizza night at the club house, Friday 8pm", "Alice", 1750072717, 0);
  board::WallEntry spam =
      entryOf("FREE WAREZ 24/7 at nowhere.example, code atoh", "Mallory", 1749913600, 1);
  EXPECT_EQ(board::lineId(alices), "5351c396bc4b02cb");
  EXPECT_EQ(board::lineId(spam), "33c3c712b3cbd913");
}

}  // namespace
