// The files a wall moves between boards with, as one system writes them and
// the other reads them: a packet from the board and the wall file the lines
// go into. scripts/windows-test runs the Linux and the Windows build of this
// on one directory each way, and compares the bytes and what each read.
//   ftn_same_bytes write DIR   makes DIR/SAME.PKT and DIR/WALL.DAT
//   ftn_same_bytes read DIR    prints what they hold, one line each
// Status 0 when it did, 1 with the reason on standard error when not.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/wall_file.h"
#include "ftn/packet.h"

namespace {

const ftn::FtnAddress kBoard{21, 1, 101, 0};
const ftn::FtnAddress kPoint{21, 1, 101, 1};
const char kArea[] = "MURIVEX.WALL";

// CP437 beyond ASCII in both fields: the bytes must come through as they are.
std::vector<ftn::NetLine> sampleLines() {
  std::vector<ftn::NetLine> lines(2);
  lines[0].text = "Caf\x82 at the Rusty Modem \xb0\xb1\xb2";
  lines[0].author = "J\x81rgen";
  lines[0].time = 1700000000;
  lines[0].templateIndex = 3;
  lines[0].msgid = "21:1/102.1 0000abcd";
  lines[1].text = "a second line";
  lines[1].author = "Bert";
  lines[1].time = 1700000060;
  lines[1].templateIndex = 0;
  lines[1].msgid = "21:1/102.1 8000ef01";
  return lines;
}

int fault(const std::string& why) {
  std::fprintf(stderr, "ftn_same_bytes: %s\n", why.c_str());
  return 1;
}

int write(const std::string& dir) {
  std::vector<ftn::NetLine> lines = sampleLines();
  std::vector<uint8_t> bytes = ftn::writePacket(ftn::PacketEnds{kBoard, kPoint, "doorB1"}, kArea,
                                                "Board B", lines, 1700000100);
  std::ofstream packet(dir + "/SAME.PKT", std::ios::binary);
  packet.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  if (!packet.flush()) return fault("cannot write " + dir + "/SAME.PKT");
  board::OpenedWall opened = board::WallFile::open(dir + "/WALL");
  if (!opened.wallFile) return fault(opened.status.detail);
  board::Wall wall;
  board::WallStatus saved = opened.wallFile->change(wall, [&lines](board::Wall& now) {
    for (const ftn::NetLine& line : lines) {
      board::WallEntry& entry = now.wallEntries[now.wallCount++];
      entry = board::WallEntry{};
      line.text.copy(entry.text, board::kWallTextLimit);
      line.author.copy(entry.author, board::kWallAuthorLimit);
      board::setEntryTime(entry, line.time);
      entry.templateIndex = line.templateIndex;
    }
    return true;
  });
  return saved.ok ? 0 : fault(saved.detail);
}

int read(const std::string& dir) {
  std::ifstream packet(dir + "/SAME.PKT", std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(packet), {}};
  ftn::PacketRead got =
      readPacket(bytes.data(), bytes.size(), ftn::PacketEnds{kBoard, kPoint, "doorB1"}, kArea);
  if (got.fault != ftn::PacketFault::kNone) return fault("the packet: " + got.error);
  for (const ftn::NetLine& line : got.lines) {
    std::printf("packet %s|%s|%s|%u|%d|%s\n", line.msgid.c_str(), line.author.c_str(),
                line.text.c_str(), static_cast<unsigned>(line.time), line.templateIndex,
                line.boardName.c_str());
  }
  board::OpenedWall opened = board::WallFile::open(dir + "/WALL");
  if (!opened.wallFile) return fault(opened.status.detail);
  board::Wall wall;
  board::WallStatus loaded = opened.wallFile->load(wall);
  if (!loaded.ok) return fault(loaded.detail);
  for (int i = 0; i < wall.wallCount; ++i) {
    const board::WallEntry& entry = wall.wallEntries[i];
    std::printf("wall %s|%s|%lld|%d\n", entry.text, entry.author,
                static_cast<long long>(board::entryTime(entry)), entry.templateIndex);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc == 3 ? argv[1] : "";
  if (command == "write") return write(argv[2]);
  if (command == "read") return read(argv[2]);
  return fault("usage: ftn_same_bytes write|read DIR");
}
