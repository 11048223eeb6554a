// The hash that names the wall's lines, against the published SHA-256
// examples.
#include <gtest/gtest.h>

#include <string>

#include "board/sha256.h"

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

}  // namespace
