// SHA-256 (FIPS 180-4), written here so that every build of the tool and the
// door, the Windows one too, names a wall line the same way without a crypto
// library to bring along.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace board {

class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  Sha256();
  // Adds bytes to the message; any number of calls, in order.
  void update(std::string_view bytes);
  // The digest of all the bytes added; the object is used up after it.
  Digest finish();

  static Digest of(std::string_view bytes);

 private:
  void compress(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> block_{};
  std::size_t blockFill_ = 0;
  uint64_t length_ = 0;  // bytes added so far
};

}  // namespace board
