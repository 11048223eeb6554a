// murivex_net: the wall's network from the command line, for a sysop's cron
// line, a BBS event or the mailer's exec hook, and for the tests.
//
//   murivex_net MODULE poll                 send what is queued, read what the board left
//   murivex_net MODULE post [--author=NAME] [--template=N] TEXT
//                                           add a line to the wall and send it
//   murivex_net MODULE show                 the wall's lines, oldest first, one a line:
//                                           time, template, author, text (tab between, CP437)
//
// MODULE is the wall module's path (its wall is MODULE.DAT, its network
// settings MODULE.NET). Exit status: 0 done, 1 something failed (the log says
// what), 2 a wrong command line.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "ftn/net_settings.h"
#include "ftn/packet.h"
#include "ftn/packet_files.h"
#include "ftn/wall_network.h"
#include "wall/wall_file.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: murivex_net MODULE poll\n"
               "       murivex_net MODULE post [--author=NAME] [--template=N] TEXT\n"
               "       murivex_net MODULE show\n");
  return 2;
}

// A log line as the door writes them: "> HH:MM:SS  text", control bytes as '?'.
void appendLog(const std::string& path, const std::string& text) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[16];
  std::string line(stamp, std::strftime(stamp, sizeof stamp, "> %H:%M:%S  ", &local));
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    line += (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) ? '?' : c;
  }
  line += '\n';
  std::FILE* file = std::fopen(path.c_str(), "ae");
  if (file == nullptr) {
    std::fputs(line.c_str(), stderr);
    return;
  }
  std::fputs(line.c_str(), file);
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string module = argv[1];
  std::string command = argv[2];
  std::string author = "Sysop";
  int templateIndex = 0;
  std::string text;
  if (command == "post") {
    int at = 3;
    for (; at < argc - 1; ++at) {
      std::string arg = argv[at];
      if (arg.rfind("--author=", 0) == 0) {
        author = arg.substr(9);
      } else if (arg.rfind("--template=", 0) == 0) {
        templateIndex = std::atoi(arg.c_str() + 11);
      } else {
        return usage();
      }
    }
    if (at != argc - 1) return usage();
    text = argv[at];
    if (!isWallText(text, kWallTextLimit) || !isWallText(author, kWallAuthorLimit) ||
        templateIndex < -128 || templateIndex > 127) {
      std::fprintf(stderr,
                   "murivex_net: the text (1-70), the author (1-35) must be printable,"
                   " the template -128 to 127\n");
      return 2;
    }
  } else if (command == "show" && argc == 3) {
    OpenedWall opened = WallFile::open(module);
    Wall wall;
    WallStatus status = opened.wallFile ? opened.wallFile->load(wall) : opened.status;
    if (!status.ok) {
      std::fprintf(stderr, "murivex_net: %s\n", status.detail.c_str());
      return 1;
    }
    for (int i = 0; i < wall.wallCount; ++i) {
      const WallEntry& entry = wall.wallEntries[i];
      std::printf("%ld\t%d\t%s\t%s\n", static_cast<long>(entryTime(entry)), entry.templateIndex,
                  authorOf(entry).c_str(), textOf(entry).c_str());
    }
    return 0;
  } else if (command != "poll" || argc != 3) {
    return usage();
  }

  NetSettingsRead read = readNetSettings(module);
  if (!read.error.empty()) {
    std::fprintf(stderr, "murivex_net: %s\n", read.error.c_str());
    return 1;
  }
  std::string logPath = read.present ? read.settings.log : directoryOf(module) + "/murivex.log";
  auto log = [&logPath](const std::string& line) { appendLog(logPath, line); };

  if (command == "post") {
    WallEntry entry;
    std::memset(&entry, 0, sizeof entry);
    std::memcpy(entry.text, text.data(), text.size());
    std::memcpy(entry.author, author.data(), author.size());
    setEntryTime(entry, std::time(nullptr));
    entry.templateIndex = static_cast<int8_t>(templateIndex);
    OpenedWall opened = WallFile::open(module);
    WallStatus added = opened.status;
    if (opened.wallFile) {
      Wall wall;
      added = opened.wallFile->change(wall, [&](Wall& now) { return appendEntry(now, entry); });
    }
    if (!added.ok) {
      std::fprintf(stderr, "murivex_net: %s\n", added.detail.c_str());
      return 1;
    }
    if (!read.present) return 0;  // a local wall
    WallNetwork network(module, read.settings, log);
    return network.open() && network.post(entry) ? 0 : 1;
  }

  if (!read.present) return 0;  // a local wall: nothing to poll
  WallNetwork network(module, read.settings, log);
  if (!network.open()) return 1;
  PollSummary summary = network.poll();
  std::printf("packets=%d received=%d duplicates=%d refused=%d set_aside=%d sent=%d busy=%d\n",
              summary.packets, summary.received, summary.duplicates, summary.refused,
              summary.setAside, summary.sent, summary.busy ? 1 : 0);
  return summary.ok ? 0 : 1;
}
