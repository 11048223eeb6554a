#include "module/tests/visits/heavy_screens.h"

#include <cstdint>
#include <iterator>

#include "testing/record_images.h"

namespace {

struct Template {
  std::vector<uint8_t> colours;
  bool restart;
};

// The position is the index stored in a wall entry, so reordering rows recolours the walls below.
// The chooser counts from 1: index 2, fire, is listed there as 3.
const Template kTemplates[18] = {
    {{0x09, 0x0B, 0x0F}, false},                    // 0 ice
    {{0x0C, 0x0E, 0x0A, 0x0B, 0x09, 0x0D}, false},  // 1 rainbow
    {{0x04, 0x0C, 0x0E, 0x0F}, false},              // 2 fire: dark and bright
    {{0x02, 0x0A}, false},                          // 3 green, bold on and off every letter
    {{0x08, 0x07, 0x0F, 0x07}, true},               // 4 glow
    {{0x0E}, false},                                // 5 plain yellow
    {{0x0F, 0x0E, 0x0C, 0x04}, true},               // 6 sunset
    {{0x1F, 0x1E, 0x1B}, false},                    // 7 on blue
    {{0x4F, 0x4E}, true},                           // 8 on red
    {{0x2F, 0x1F, 0x4F, 0x5F, 0x6F}, false},        // 9 a background for every letter
    {{0x8C, 0x0C}, false},                          // 10 blinking
    {{0x03, 0x0B, 0x0F, 0x0B}, true},               // 11 cyan
    {{0x05, 0x0D, 0x0F}, false},                    // 12 magenta
    {{0x0A}, false},                                // 13 plain green
    {{0x70, 0x74, 0x71}, true},                     // 14 on light grey
    {{0x9E, 0x1E}, false},                          // 15 blinking on blue
    {{0x06, 0x0E, 0x0F, 0x0E, 0x06}, true},         // 16 gold
    {{0x01, 0x09, 0x0B, 0x0F, 0x0B, 0x09}, false},  // 17 ocean
};

// Nine lines of exactly 70 characters, words of every length.
const char* const kLines[9] = {
    "Welcome back to the wall! Leave a line, read a line, and keep it kind.",
    "Who else remembers downloading a whole game at 2400 baud over a week??",
    "The sysop says the new modem pool is up: four lines, no busy signals!!",
    "Looking for players for the Tuesday night trade wars tournament (v2.1)",
    "If you can read this, your terminal speaks ANSI; welcome to the club!!",
    "Found a bug in the message base again -- it ate my reply to Dave. Grrr",
    "Quote of the day: 'The best things in life are free, except shareware'",
    "Anyone selling a 28.8k modem? I will trade two boxes of blank floppies",
    "Long live the BBS scene: ASCII art, door games, and late-night chats!!",
};

// From 1 character to 35, which with its terminator fills the 36 bytes of an entry's author field.
const char* const kAuthors[9] = {
    "The Sysop",   "Modem Mike",    "Alice", "Captain Trade Wars of the Outer Rim",
    "ansi_artist", "Dave's Friend", "Q",     "Floppy Collector Extraordinaire",
    "Night Owl",
};

std::string wallOf(const int (&templates)[9]) {
  std::string wall;
  // Oldest first; an hour apart.
  for (int i = 0; i < 9; ++i) {
    // The wall shows the newest entry first, so templates[8], eight hours after templates[0],
    // colours the top line.
    wall += wallRecord(kLines[i], kAuthors[i], 825671100u + 3600u * static_cast<uint32_t>(i),
                       static_cast<int8_t>(templates[i]));
  }
  return wall;
}

}  // namespace

std::string heavyTemplateFile() {
  std::string file;
  for (const auto& t : kTemplates) file += templateRecord(t.colours, t.restart);
  return file;
}

std::vector<HeavyScreen> heavyScreens() {
  const int runOn[9] = {1, 2, 3, 12, 17, 0, 1, 2, 3};
  const int restart[9] = {4, 6, 11, 16, 4, 6, 11, 16, 4};
  const int backgrounds[9] = {7, 8, 9, 14, 15, 10, 9, 7, 8};
  const std::string templates = heavyTemplateFile();
  std::vector<HeavyScreen> screens;
  // The wall redrawn with R: screen 1 of the visit (screen 0 is the arrival).
  screens.push_back({"wall, colours run on", {templates, wallOf(runOn), "RQ"}, 1});
  screens.push_back({"wall, colours restart", {templates, wallOf(restart), "RQ"}, 1});
  screens.push_back({"wall, backgrounds, blink", {templates, wallOf(backgrounds), "RQ"}, 1});
  // A line added: the chooser is screen 1, after the arrival.
  screens.push_back({"chooser, 18 templates",
                     {templates, wallOf(runOn), "AA new line for the wall\rBob\r3\rQ"},
                     1});
  screens.push_back({"closing, with sweep", {templates, wallOf(runOn), "Q", 115200}, 1});
  screens.push_back({"closing, flash only", {templates, wallOf(runOn), "Q", 33600}, 1});
  // The wall as every visit begins: screen 0, from the first screen of all.
  screens.push_back({"wall arrival, colours run on", {templates, wallOf(runOn), "RQ"}, 0});
  return screens;
}

std::vector<KeptVisit> keptVisits() {
  const char* const files[] = {"wall-run-on.calls", "wall-restart.calls",  "wall-backgrounds.calls",
                               "chooser.calls",     "closing-sweep.calls", "closing-flash.calls"};
  std::vector<HeavyScreen> screens = heavyScreens();
  std::vector<KeptVisit> kept;
  // The arrival, last of the screens, is the first screen of the run-on
  // wall's visit and is kept with it.
  for (std::size_t i = 0; i < std::size(files); ++i) kept.push_back({files[i], screens[i].visit});
  VisitSetup typed = screens[0].visit;
  typed.keys =
      "AHello\x7f\x7f"
      "p, my wall!\x08\x08?\rBobb\x7f\r12\x7f\x7f"
      "3\rQ";
  kept.push_back({"typed-lines.calls", typed});
  return kept;
}
