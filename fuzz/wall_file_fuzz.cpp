// The wall file loader, then the wall drawn from what it loaded. Properties:
// every whole record up to nine is loaded and nothing else; each line shows
// its own field and nothing behind it; the terminal gets no byte of a record
// as a control character; saving and loading again gives the same records.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/encoder_host.h"
#include "fuzz/fuzz_check.h"
#include "testing/scratch_dir.h"
#include "wall/color_templates.h"
#include "wall/host/virtual/virtual_host.h"
#include "wall/screens.h"
#include "wall/wall_entry.h"
#include "wall/wall_file.h"

namespace {

std::string scratchDirectory() {
  // In memory where the machine has it: every save flushes to the disk. Gone
  // when the run ends.
  static ScratchDir dir("murivex-fuzz", access("/dev/shm", W_OK) == 0
                                            ? std::filesystem::path("/dev/shm")
                                            : std::filesystem::temp_directory_path());
  return dir.path().string();
}

TemplateSet harnessTemplates() {
  TemplateSet templates;
  templates.templateCount = 2;
  templates.templateTable[0] = ColorTemplate{1, 0, {0x0E}};
  templates.templateTable[1] = ColorTemplate{3, 1, {0x1F, 0x2E, 0x4C}};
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
  std::string module = scratchDirectory() + "/WALL";
  std::string path = module + ".DAT";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  static const TemplateSet templates = harnessTemplates();

  OpenedWall opened = WallFile::open(module);
  FUZZ_REQUIRE(opened.wallFile.has_value(), "open %s: %s", path.c_str(),
               opened.status.detail.c_str());
  WallFile& wallFile = *opened.wallFile;
  Wall wall;
  WallStatus loaded = wallFile.loadWall(wall);
  FUZZ_REQUIRE(loaded.ok, "load: %s", loaded.detail.c_str());
  const WallEntry* entries = wall.wallEntries;
  int16_t count = wall.wallCount;
  VirtualHost screen;
  hostInstall(&screen);
  std::size_t whole = size / sizeof(WallEntry);
  FUZZ_REQUIRE(count == (whole == 0 ? 1 : (whole > 9 ? 9 : static_cast<int16_t>(whole))),
               "loaded %d of %zu bytes", count, size);
  for (int16_t i = 0; i < count && whole > 0; ++i) {
    FUZZ_REQUIRE(std::memcmp(&entries[i], data + i * sizeof(WallEntry), sizeof(WallEntry)) == 0,
                 "record %d loaded differently", i);
  }

  showWall(templates, wall);
  // A line or signature whose tabs widen it past the row runs on into the rows below, as on
  // a terminal; the rows can be compared where no line does.
  bool allPlain = true;
  for (int16_t i = 0; i < count; ++i) {
    allPlain = allPlain && plainText(entries[i].text, 71) && plainText(entries[i].author, 36);
  }
  for (int k = 1; k <= count && allPlain; ++k) {
    const WallEntry& e = entries[count - k];
    std::string field(e.text, strnlen(e.text, sizeof e.text));
    std::string shown = screen.rowText(2 * k + 2);
    shown = shown.size() > 5 ? shown.substr(5) : "";
    field.erase(field.find_last_not_of(' ') + 1);
    FUZZ_REQUIRE(shown == field, "entry %d shows '%s'", k, shown.c_str());
  }

  for (bool utf8 : {true, false}) {
    EncoderHost terminal(utf8);
    hostInstall(&terminal);
    showWall(templates, wall);
    std::string why;
    FUZZ_REQUIRE(onlyHostSequences(terminal.bytes(), utf8, &why), "%s", why.c_str());
  }

  hostInstall(nullptr);
  WallStatus saved = wallFile.saveWall(wall);
  FUZZ_REQUIRE(saved.ok, "save: %s", saved.detail.c_str());
  Wall again;
  WallStatus reloaded = wallFile.load(again);
  FUZZ_REQUIRE(reloaded.ok, "reload: %s", reloaded.detail.c_str());
  FUZZ_REQUIRE(again.wallCount == count, "reloaded %d of %d", again.wallCount, count);
  FUZZ_REQUIRE(std::memcmp(again.wallEntries, entries, sizeof(WallEntry) * count) == 0,
               "reloaded differently");
  return 0;
}
