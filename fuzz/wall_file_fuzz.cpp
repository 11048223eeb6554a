// The wall file loader, then the wall drawn from what it loaded. Properties:
// every whole record up to nine is loaded and nothing else; each line shows
// its own field and nothing behind it; the terminal gets no byte of a record
// as a control character; saving and loading again gives the same records; no
// link is followed that the wall did not mean to follow. The wall is reached
// through a link to a wall kept in another directory (a shared wall), where
// the old fixed temporary name is planted as a link to a canary file: a file
// that is not of whole records is refused through the link, untouched (and
// read through a plain name instead), the link stays a link, the canary and
// the planted link are never written.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/wall_entry.h"
#include "board/wall_file.h"
#include "encoder_host.h"
#include "fuzz/fuzz_check.h"
#include "host/virtual/virtual_host.h"
#include "module/color_templates.h"
#include "module/screens.h"
#include "testing/scratch_dir.h"

namespace {

std::string scratchDirectory() {
  // In memory where the machine has it: every save flushes to the disk. Gone
  // when the run ends.
  static ScratchDir dir("murivex-fuzz", access("/dev/shm", W_OK) == 0
                                            ? std::filesystem::path("/dev/shm")
                                            : std::filesystem::temp_directory_path());
  return dir.path().string();
}

const char kCanary[] = "the canary: nothing may write here";

void writeBytes(const std::string& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_REQUIRE(f != nullptr, "write %s", path.c_str());
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

std::string bytesAt(const std::string& path) {
  std::string out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, got);
    std::fclose(f);
  }
  return out;
}

// The directory laid out once: the shared wall's directory, the link to it,
// the canary and the planted link beside the shared wall.
void layOut(const std::string& dir) {
  static bool done = false;
  if (done) return;
  std::filesystem::create_directory(dir + "/shared");
  writeBytes(dir + "/canary", kCanary, sizeof kCanary - 1);
  std::filesystem::create_symlink(dir + "/shared/WALL.DAT", dir + "/WALL.DAT");
  std::filesystem::create_symlink(dir + "/canary", dir + "/shared/WALL.DAT.TMP");
  done = true;
}

void requireNoLinkFollowed(const std::string& dir) {
  FUZZ_REQUIRE(std::filesystem::is_symlink(dir + "/WALL.DAT"), "the wall's link was replaced");
  FUZZ_REQUIRE(std::filesystem::is_symlink(dir + "/shared/WALL.DAT.TMP"),
               "the planted link was replaced");
  FUZZ_REQUIRE(bytesAt(dir + "/canary") == kCanary, "the canary was written");
}

board::TemplateSet harnessTemplates() {
  board::TemplateSet templates;
  templates.templateCount = 2;
  templates.templateTable[0] = templates::ColorTemplate{1, 0, {0x0E}};
  templates.templateTable[1] = templates::ColorTemplate{3, 1, {0x1F, 0x2E, 0x4C}};
  return templates;
}

bool plainText(const char* field, std::size_t width) {
  for (std::size_t i = 0; i < width && field[i] != '\0'; ++i) {
    auto c = static_cast<uint8_t>(field[i]);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string dir = scratchDirectory();
  layOut(dir);
  std::string shared = dir + "/shared/WALL.DAT";
  writeBytes(shared, data, size);
  static const board::TemplateSet templates = harnessTemplates();

  std::string module = dir + "/WALL";
  board::OpenedWall opened = board::WallFile::open(module);
  if (size % sizeof(board::WallEntry) != 0) {
    // Not a file of whole records: refused through the link, left as it was.
    FUZZ_REQUIRE(!opened.wallFile.has_value(), "a torn file of %zu bytes taken through a link",
                 size);
    FUZZ_REQUIRE(bytesAt(shared) == std::string(reinterpret_cast<const char*>(data), size),
                 "the refused file was changed");
    requireNoLinkFollowed(dir);
    module = dir + "/PLAIN";
    writeBytes(module + ".DAT", data, size);
    opened = board::WallFile::open(module);
  }
  FUZZ_REQUIRE(opened.wallFile.has_value(), "open %s: %s", module.c_str(),
               opened.status.detail.c_str());
  board::WallFile& wallFile = *opened.wallFile;
  board::Wall wall;
  board::WallStatus loaded = wallFile.loadWall(wall);
  FUZZ_REQUIRE(loaded.ok, "load: %s", loaded.detail.c_str());
  const board::WallEntry* entries = wall.wallEntries;
  int16_t count = wall.wallCount;
  vhost::VirtualHost screen;
  host::HostContext onScreen = screen.context();
  std::size_t whole = size / sizeof(board::WallEntry);
  FUZZ_REQUIRE(count == (whole == 0 ? 1 : (whole > 9 ? 9 : static_cast<int16_t>(whole))),
               "loaded %d of %zu bytes", count, size);
  for (int16_t i = 0; i < count && whole > 0; ++i) {
    FUZZ_REQUIRE(std::memcmp(&entries[i], data + i * sizeof(board::WallEntry),
                             sizeof(board::WallEntry)) == 0,
                 "record %d loaded differently", i);
  }

  wall::showWall(onScreen, templates, wall);
  // A line or signature whose tabs widen it past the row runs on into the rows below, as on
  // a terminal; the rows can be compared where no line does.
  bool allPlain = true;
  for (int16_t i = 0; i < count; ++i) {
    allPlain = allPlain && plainText(entries[i].text, 71) && plainText(entries[i].author, 36);
  }
  for (int k = 1; k <= count && allPlain; ++k) {
    const board::WallEntry& e = entries[count - k];
    std::string field(e.text, strnlen(e.text, sizeof e.text));
    std::string shown = screen.rowText(2 * k + 2);
    shown = shown.size() > 5 ? shown.substr(5) : "";
    field.erase(field.find_last_not_of(' ') + 1);
    FUZZ_REQUIRE(shown == field, "entry %d shows '%s'", k, shown.c_str());
  }

  for (bool utf8 : {true, false}) {
    EncoderHost terminal(utf8);
    host::HostContext onTerminal{terminal, screen.user, 1, ".", 0};
    wall::showWall(onTerminal, templates, wall);
    std::string why;
    FUZZ_REQUIRE(onlyHostSequences(terminal.bytes(), utf8, &why), "%s", why.c_str());
  }

  board::WallStatus saved = wallFile.saveWall(wall);
  FUZZ_REQUIRE(saved.ok, "save: %s", saved.detail.c_str());
  board::Wall again;
  board::WallStatus reloaded = wallFile.load(again);
  FUZZ_REQUIRE(reloaded.ok, "reload: %s", reloaded.detail.c_str());
  FUZZ_REQUIRE(again.wallCount == count, "reloaded %d of %d", again.wallCount, count);
  FUZZ_REQUIRE(std::memcmp(again.wallEntries, entries, sizeof(board::WallEntry) * count) == 0,
               "reloaded differently");
  requireNoLinkFollowed(dir);
  return 0;
}
