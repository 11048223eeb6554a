/*
 * Checks the packet writer and reader against each other and against fixed byte offsets. Most
 * tests build a good packet with writePacket, read it as the point would and compare the fields;
 * the tests for refusals first patch a few bytes or a piece of text in a copy. Faults are expected
 * at two levels: one in the packet as a whole sets fault and yields no lines, while one in a
 * single message leaves fault at kNone and costs only that message.
 */
#include "ftn/packet.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ftn {

namespace {

// The numbers are zone, net, node and point, as 21:1/102.1 is {21, 1, 102, 1}. Point and board
// differ in the last number alone.
const FtnAddress kPoint{21, 1, 101, 1};
const FtnAddress kBoard{21, 1, 101, 0};

// Every line gets the same MSGID, so a test with several lines sets its own. The fields from and
// boardName are not filled in here; after a round trip they hold what the reader took from the
// packet.
NetLine sampleLine(const std::string& text, uint32_t time, int8_t templateIndex) {
  NetLine line;
  line.text = text;
  line.author = "Alice";
  line.time = time;
  line.templateIndex = templateIndex;
  // Node 102 is neither end of the packet (both are 101), so a reader that took the packet's
  // sender for the line's origin would be noticed.
  line.msgid = "21:1/102.1 0000002a";
  return line;
}

// A packet as the board's tosser sends it to the point: from the board, with
// the point's password.
std::vector<uint8_t> toPoint(const std::vector<NetLine>& lines) {
  return writePacket(PacketEnds{kBoard, kPoint, "doorB1"}, "MURIVEX.WALL", "Board B", lines,
                     1700000000);
}

// The ends are given as in toPoint, sender first and receiver second, with the same password and
// area.
PacketRead readAtPoint(const std::vector<uint8_t>& bytes) {
  return readPacket(bytes.data(), bytes.size(), PacketEnds{kBoard, kPoint, "doorB1"},
                    "MURIVEX.WALL");
}

// The packet with the byte at offset at set to value.
std::vector<uint8_t> withByte(std::vector<uint8_t> bytes, std::size_t at, uint8_t value) {
  // There is no range check: the offset must lie inside the packet.
  bytes[at] = value;
  return bytes;
}

// The packet with the first occurrence of from replaced by to.
std::vector<uint8_t> replaced(std::vector<uint8_t> bytes, const std::string& from,
                              const std::string& to) {
  // Built from iterators, the string keeps the packet's zero bytes; built from a char pointer it
  // would stop at the first one.
  std::string text(bytes.begin(), bytes.end());
  auto at = text.find(from);
  // ASSERT_NE returns without a value and so cannot stand in this function. After a miss, replace
  // throws std::out_of_range, which ends the test.
  EXPECT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

TEST(Packet, WhatTheWallWritesReadsBackLineForLine) {
  // Every byte a caller may type, 0xFF (CP437's non-breaking space) included.
  std::string cp437 = "Caf\x82 \xB0\xB1\xB2 ~ \xFE\xFF!";
  // 4000000000 is above 2147483647, the largest signed 32-bit number, and -3 needs its sign kept,
  // so a wrong integer type on either side shows up.
  std::vector<NetLine> lines = {sampleLine(cp437, 4000000000u, -3), sampleLine("two", 5, 17)};
  lines[1].msgid = "21:1/102.1 0000002b";
  PacketRead read = readAtPoint(toPoint(lines));
  ASSERT_EQ(read.fault, PacketFault::kNone) << read.error;
  ASSERT_EQ(read.lines.size(), 2u);
  EXPECT_EQ(read.lines[0].text, cp437);
  EXPECT_EQ(read.lines[0].author, "Alice");
  EXPECT_EQ(read.lines[0].time, 4000000000u);
  EXPECT_EQ(read.lines[0].templateIndex, -3);
  EXPECT_EQ(read.lines[0].msgid, "21:1/102.1 0000002a");
  // Taken from the packet, since sampleLine never set it: the wall that wrote the line, not the
  // board that sent the packet.
  EXPECT_EQ(read.lines[0].from, (FtnAddress{21, 1, 102, 1}));
  EXPECT_EQ(read.lines[0].boardName, "Board B");
  EXPECT_EQ(read.lines[1].templateIndex, 17);
  EXPECT_EQ(read.lines[0].first, "");

  // A later offer names its first MSGID, and reads back with it.
  lines[1].first = "21:1/102.1 00000001";
  read = readAtPoint(toPoint(lines));
  ASSERT_EQ(read.lines.size(), 2u) << read.error;
  EXPECT_EQ(read.lines[0].first, "");
  EXPECT_EQ(read.lines[1].first, "21:1/102.1 00000001");
  EXPECT_EQ(read.lines[1].msgid, "21:1/102.1 0000002b");
}

TEST(Packet, TheHeaderIsTypeTwoPlusFromThePoint) {
  auto bytes = writePacket(PacketEnds{kPoint, kBoard, "doorB1"}, "MURIVEX.WALL", "A",
                           {sampleLine("x", 1, 0)}, 1700000000);
  // Low byte first: 21 is stored as 0x15 0x00, and 0xFF 0xFF reads as 0xFFFF. The shift binds
  // tighter than the or.
  auto u16 = [&](int at) { return bytes[at] | bytes[at + 1] << 8; };
  EXPECT_EQ(u16(18), 2);
  EXPECT_EQ(u16(20), 0xFFFF);  // origNet of a point
  EXPECT_EQ(u16(38), 1);       // auxNet: the point's net
  EXPECT_EQ(u16(44), 1);
  // Bytes 40 and 41 hold the word at 44 with its bytes swapped: 0, 1 here against 1, 0 there.
  EXPECT_EQ(bytes[40], 0);
  EXPECT_EQ(bytes[41], 1);
  EXPECT_EQ(u16(46), 21);
  EXPECT_EQ(u16(50), 1);
  EXPECT_EQ(u16(0), 101);
  // Reads up to the first zero byte, so this also checks that a zero follows the six characters of
  // the password.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[26])), "doorB1");
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("AREA:MURIVEX.WALL\r\x01MSGID: 21:1/102.1 0000002a\r"), std::string::npos);
  // The kludge carries the time and the template index, here 1 and 0 from sampleLine("x", 1, 0).
  EXPECT_NE(text.find("\x01MURIVEX: 1 0\r"), std::string::npos);
  // The Origin line names the address that gave the MSGID.
  EXPECT_NE(text.find("\r * Origin: A (21:1/102.1)\r"), std::string::npos);
}

TEST(Packet, RefusesAPacketThatIsNotWholeOrNotForThePoint) {
  auto good = toPoint({sampleLine("hello", 10, 0)});
  // The offsets match the header test: byte 0 is the low byte of the sending node, so 99 turns 101
  // into 99, and byte 44 goes from 1 to 0. The wrong password is as long as the right one, which
  // leaves everything after it in place.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    PacketFault fault;
  } cases[] = {
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), PacketFault::kBroken},
      {"cut in a field", std::vector<uint8_t>(good.begin(), good.begin() + 80),
       PacketFault::kBroken},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 58), PacketFault::kBroken},
      {"bytes after the end",
       [&] {
         auto b = good;
         b.push_back('x');
         return b;
       }(),
       PacketFault::kBroken},
      {"oversized", std::vector<uint8_t>(kPacketLimit + 1, 0), PacketFault::kBroken},
      {"wrong password", replaced(good, "doorB1", "doorXX"), PacketFault::kPassword},
      {"for another point", withByte(good, 52, 2), PacketFault::kElsewhere},
      {"from another board", withByte(good, 0, 99), PacketFault::kElsewhere},
      {"not type 2+", withByte(good, 44, 0), PacketFault::kBroken},
      {"an author past its field", replaced(good, "Alice", std::string(40, 'A')),
       PacketFault::kBroken},
  };
  for (const Case& c : cases) {
    PacketRead read = readPacket(c.bytes.data(), c.bytes.size(),
                                 PacketEnds{kBoard, kPoint, "doorB1"}, "MURIVEX.WALL");
    EXPECT_EQ(read.fault, c.fault) << c.what << ": " << read.error;
    // Holds even where a whole message precedes the fault: "cut short" lacks only the last byte of
    // the packet's end.
    EXPECT_TRUE(read.lines.empty()) << c.what;
  }
}

// A message that says it is a wall line (it carries the wall's kludge) and
// breaks a rule is refused (the packet is then set aside); one that is no
// wall line at all is skipped. Either way the others arrive.
TEST(Packet, AMessageThatIsNoWallLineIsRefusedOrSkippedAndTheOthersArrive) {
  // Some literals below are split after an escape such as \x01 because a following C, c or d would
  // be read as another hex digit.
  struct Case {
    const char* what;
    std::string from, to;
    // Cases that leave this out expect the message among the refused.
    bool skipped = false;
  } cases[] = {
      {"escape in the text", "\rbad\r", "\rb\x1b[2Jd\r"},
      {"text of 71", "\rbad\r", "\r" + std::string(71, 'x') + "\r"},
      {"DEL in the text", "\rbad\r",
       "\rb\x7f"
       "d\r"},
      {"control byte in the author", "Alice",
       "Al\x07"
       "ce"},
      {"two text lines", "\rbad\r", "\rbad\rmore\r"},
      {"no MSGID", "\x01MSGID: 21:1/102.1 0000002a\r", ""},
      {"a short serial", "0000002a\r", "002a\r"},
      {"time with a sign", "\x01MURIVEX: 10 ", "\x01MURIVEX: +10 "},
      {"template past int8", "\x01MURIVEX: 10 0", "\x01MURIVEX: 10 128"},
      {"no time kludge", "\x01MURIVEX: 10 0\r", "", true},
      {"another area", "AREA:MURIVEX.WALL", "AREA:OTHER.ECHO", true},
      {"netmail", "AREA:MURIVEX.WALL\r", "", true},
      {"a person's post in the echo",
       "\x01PID: Murivex 1.0\r\x01"
       "CHRS: CP437 2\r\x01MURIVEX: 10 0\rbad\r",
       "\x01"
       "CHRS: LATIN-1 2\rHello all,\r\ris this where the wall lives?\r\x1b[1mBob\x1b[0m\r\r",
       true},
      {"another charset", "CP437 2", "UTF-8 4"},
      {"text after the Origin", "(21:1/102.1)\r", "(21:1/102.1)\rsneaky\r"},
      {"a MSGID of another wall than the Origin's", "(21:1/102.1)\r", "(21:1/103.1)\r"},
      {"no address in the Origin line", " (21:1/102.1)\r", "\r"},
      // Only the wall that wrote a line offers it again.
      {"a first MSGID of another wall",
       "\x01PID: ", "\x01MURIVEX-FIRST: 21:1/103.1 00000009\r\x01PID: "},
      {"a bad first MSGID", "\x01PID: ", "\x01MURIVEX-FIRST: 21:1/102.1 9\r\x01PID: "},
      {"two first MSGIDs", "\x01PID: ",
       "\x01MURIVEX-FIRST: 21:1/102.1 00000009\r\x01MURIVEX-FIRST: 21:1/102.1 00000008\r\x01PID: "},
  };
  for (const Case& c : cases) {
    std::vector<NetLine> lines = {sampleLine("good", 9, 0), sampleLine("bad", 10, 0),
                                  sampleLine("also good", 11, 0)};
    lines[1].msgid = "21:1/102.1 0000002a";
    lines[0].msgid = "21:1/102.1 00000001";
    lines[2].msgid = "21:1/102.1 00000003";
    lines[1].author = "Alice";
    lines[0].author = lines[2].author = "Carol";
    // The second message's bytes are changed; the others stay.
    auto bytes = toPoint(lines);
    std::string text(bytes.begin(), bytes.end());
    std::size_t second = text.find("\x01MSGID: 21:1/102.1 0000002a");
    // The search must start inside the second message but before its author and AREA line, which
    // precede the MSGID. From the packet's start, "AREA:MURIVEX.WALL" would be found in the first
    // message. The length 4 is needed because the literal alone would give an empty string.
    std::size_t start = text.rfind(std::string("\0\0\0\0", 4), second);  // in its header
    std::size_t at = text.find(c.from, start);
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, c.from.size(), c.to);
    PacketRead read = readAtPoint(std::vector<uint8_t>(text.begin(), text.end()));
    // A bad message is no fault of the packet.
    ASSERT_EQ(read.fault, PacketFault::kNone) << c.what << ": " << read.error;
    ASSERT_EQ(read.lines.size(), 2u) << c.what;
    EXPECT_EQ(read.lines[0].text, "good");
    EXPECT_EQ(read.lines[1].text, "also good");
    EXPECT_EQ(read.refused.size(), c.skipped ? 0u : 1u) << c.what;
    EXPECT_EQ(read.skipped.size(), c.skipped ? 1u : 0u) << c.what;
  }
}

TEST(Packet, TossedMessagesWithSeenByAndPathAreRead) {
  // An Origin address with a domain is accepted, and SEEN-BY and PATH may follow it, unlike the
  // "sneaky" line in the test above.
  auto bytes = replaced(toPoint({sampleLine("hi", 1, 2)}), "(21:1/102.1)\r",
                        "(21:1/102.1@fidonet)\rSEEN-BY: 1/100 101\r\x01PATH: 1/102 1/100\r");
  PacketRead read = readAtPoint(bytes);
  ASSERT_EQ(read.lines.size(), 1u) << read.error;
  EXPECT_EQ(read.lines[0].text, "hi");
}

}  // namespace ftn
