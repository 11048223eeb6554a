// Type-2+ packets (FSC-0048) between the wall, a point, and its board: one
// echomail message per wall line. The writer makes the wall's own packets;
// the reader takes what the board's tosser left for the point, and treats
// every byte of it as hostile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn/address.h"

namespace ftn {

// A wall line as it travels between boards.
struct NetLine {
  std::string text;          // 1 to 70 printable CP437 bytes
  std::string author;        // 1 to 35 printable CP437 bytes
  uint32_t time = 0;         // seconds since 1970, as the wall stores it
  int8_t templateIndex = 0;  // as the posting wall stored it; the reader's wall clamps it
  std::string msgid;         // "<address> <8 hex>", lower-case hex: the dedupe key
  // A later offer of a line (sent again so that a copy lost on the way is
  // made good) carries the MSGID of its first offer, its identity on every
  // wall: a wall takes a line once, whichever offer reaches it first. Empty
  // for a first offer. Always of the same address as msgid.
  std::string first;
  FtnAddress from;        // the point that posted it (the MSGID's address)
  std::string boardName;  // the Origin line's name, printable, possibly empty
  uint32_t placed = 0;    // on the receiving wall, the time it shows at when it came
                          // dated ahead of that board's clock (its arrival); else 0
};

// The rule for every byte that may reach a wall: CP437 from 0x20 on except
// 0x7F, one to limit bytes. The same rule the keyboard applies to typed lines
// (0xFF, CP437's non-breaking space, is typed and sent like any other).
bool isWallText(std::string_view text, std::size_t limit);

// Nothing larger is read: a wall packet of a few hundred lines is far below it.
inline constexpr std::size_t kPacketLimit = 1024 * 1024;
inline constexpr std::size_t kPacketHeaderSize = 58;

// What goes into a packet's header.
struct PacketEnds {
  FtnAddress from;       // the wall's point address
  FtnAddress to;         // its board
  std::string password;  // at most 8 characters
};

// One packet holding a message for each line, in the area given, each with
// an Origin line naming originName and the address of the line's MSGID. now
// dates the packet header.
std::vector<uint8_t> writePacket(const PacketEnds& ends, const std::string& area,
                                 const std::string& originName, const std::vector<NetLine>& lines,
                                 std::time_t now);

enum class PacketFault {
  kNone,
  kBroken,     // not whole, oversized, not type 2+, a field past its size: set aside
  kElsewhere,  // a sound packet for another address or from another board: left alone
  kPassword,   // the password does not match: set aside
};

struct PacketRead {
  PacketFault fault = PacketFault::kNone;
  std::string error;           // why the packet was refused
  std::vector<NetLine> lines;  // the wall lines it holds
  // One reason for each message that says it is a wall line (it carries the
  // wall's kludge) and breaks a rule of one: control bytes, a text past its
  // size, a bad MSGID. Damaged or forged: the packet is set aside for the sysop.
  std::vector<std::string> refused;
  // One note for each message that is no wall line at all: netmail, another
  // echo, a person's post in the echo. Skipped; the packet is sound.
  std::vector<std::string> skipped;
};

// Reads a packet that should come from expect.from (the board) to expect.to
// (the point) with expect.password, carrying messages of area. A message is
// a wall line only when its MSGID and its Origin line name one address.
PacketRead readPacket(const uint8_t* data, std::size_t size, const PacketEnds& expect,
                      const std::string& area);

}  // namespace ftn
