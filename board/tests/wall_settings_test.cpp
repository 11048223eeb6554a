// The wall's settings file as the door and the sysop's tool both take it: what
// it sets, and every line it leaves off, with who left it off, in the file's
// order.
#include "board/wall_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/scratch_dir.h"

namespace board {

namespace {

// Of the seven lines written here, the first four are each refused for a different reason and the
// last three are taken, so a fault must not end the reading.
TEST(WallSettings, OneReadGivesTheRulesTheExportsAndEveryFaultInTheFilesOrder) {
  ScratchDir dir("wall-settings");
  std::string base = dir.path().string();
  ModuleFiles names = moduleFilesOf(base + "/WALL");
  std::ofstream(names.settings) << "export = wall.doc\n"
                                   "readonly = Somebody\n"
                                   "lines-per-visit = lots\n"
                                   "no equals sign here\n"
                                   "export = /srv/www/wall.HTM\n"
                                   "lines-per-day = 3\n"
                                   "export = wall.ans\n";
  WallSettings settings = readWallSettings(names);
  EXPECT_TRUE(settings.present);
  EXPECT_EQ(settings.error, "");
  EXPECT_EQ(settings.path, names.settings);
  EXPECT_EQ(settings.moderation.linesPerDay, 3);
  EXPECT_EQ(settings.moderation.linesPerVisit, 0);
  ASSERT_EQ(settings.exports.size(), 2u);
  EXPECT_EQ(settings.exports[0].path, "/srv/www/wall.HTM");
  EXPECT_EQ(settings.exports[0].format, ExportFormat::kHtml);
  // A name without a leading slash is placed in the module's directory, here the scratch one.
  EXPECT_EQ(settings.exports[1].path, base + "/wall.ans");
  EXPECT_EQ(settings.exports[1].format, ExportFormat::kAnsi);

  ASSERT_EQ(settings.exportFaults.size(), 1u);
  ASSERT_EQ(settings.unknownKeys.size(), 1u);
  ASSERT_EQ(settings.moderationFaults.size(), 1u);
  ASSERT_EQ(settings.lineFaults.size(), 1u);
  std::vector<int> lines;
  // The four faults sit in four separate lists; faults() must join them in file order.
  for (const SettingFault& fault : settings.faults()) lines.push_back(fault.line);
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 4}));
}

TEST(WallSettings, NoFileSetsNothingAndIsNoFault) {
  ScratchDir dir("wall-settings");
  // Nothing was written to the new directory, so a missing file must give defaults and an empty
  // error.
  WallSettings settings = readWallSettings(moduleFilesOf(dir.path().string() + "/WALL"));
  EXPECT_FALSE(settings.present);
  EXPECT_EQ(settings.error, "");
  EXPECT_TRUE(settings.exports.empty());
  EXPECT_TRUE(settings.faults().empty());
  EXPECT_EQ(settings.moderation.linesPerDay, 0);
}

}  // namespace

}  // namespace board
