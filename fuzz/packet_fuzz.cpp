// The packet reader, on bytes from the network: once as the point of the
// seed packets' board (21:1/101.1, password doorB1), once expecting whatever
// addresses and password the bytes' own header names, so that the fuzzer
// reaches the messages of any packet.
// Properties: a refused packet gives no line and says why; every line has a
// text of 1-70 and an author of 1-35 printable CP437 bytes and a MSGID of
// the strict form; the wall entry it becomes holds terminated printable
// fields and the author within its 35 characters.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "ftn/packet.h"
#include "ftn/wall_merge.h"
#include "fuzz/fuzz_check.h"

namespace {

// The bytes a wall line may hold, checked here byte by byte rather than by
// the reader's own rule: no control byte, no DEL.
bool printableBytes(std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

bool wallText(std::string_view text, std::size_t limit) {
  return !text.empty() && text.size() <= limit && printableBytes(text);
}

// A terminated field of size bytes holding at most limit printable bytes.
bool printable(const char* text, std::size_t size, std::size_t limit) {
  std::size_t length = strnlen(text, size);
  if (length == size || length > limit) return false;
  return printableBytes(std::string_view(text, length));
}

void check(const uint8_t* data, std::size_t size, const ftn::PacketEnds& expect) {
  ftn::PacketRead read = ftn::readPacket(data, size, expect, "MURIVEX.WALL");
  if (read.fault != ftn::PacketFault::kNone) {
    FUZZ_REQUIRE(read.lines.empty(), "a refused packet gives no line");
    FUZZ_REQUIRE(!read.error.empty(), "a refused packet says why");
    return;
  }
  for (const ftn::NetLine& line : read.lines) {
    FUZZ_REQUIRE(wallText(line.text, 70), "text: %s", line.text.c_str());
    FUZZ_REQUIRE(wallText(line.author, 35), "author: %s", line.author.c_str());
    FUZZ_REQUIRE(line.boardName.empty() || wallText(line.boardName, 79), "board name");
    auto blank = line.msgid.find(' ');
    FUZZ_REQUIRE(blank != std::string::npos && line.msgid.size() - blank - 1 == 8 &&
                     ftn::parseFtnAddress(line.msgid.substr(0, blank)) == line.from,
                 "msgid: %s", line.msgid.c_str());
    board::WallEntry entry = networkEntry(line);
    FUZZ_REQUIRE(printable(entry.text, sizeof entry.text, 70) && entry.text[0] != 0, "entry text");
    FUZZ_REQUIRE(printable(entry.author, sizeof entry.author, 35) && entry.author[0] != 0,
                 "entry author");
    FUZZ_REQUIRE(std::memcmp(entry.text, line.text.data(), line.text.size()) == 0,
                 "the text byte for byte");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  check(data, size,
        ftn::PacketEnds{ftn::FtnAddress{21, 1, 101, 0}, ftn::FtnAddress{21, 1, 101, 1}, "doorB1"});
  if (size >= ftn::kPacketHeaderSize) {
    auto u16 = [&](int at) { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); };
    ftn::FtnAddress from{u16(46), u16(20) == 0xFFFF ? u16(38) : u16(20), u16(0), u16(50)};
    ftn::FtnAddress to{u16(48), u16(22), u16(2), u16(52)};
    char password[9] = {};
    std::memcpy(password, data + 26, 8);
    check(data, size, ftn::PacketEnds{from, to, password});
  }
  return 0;
}
