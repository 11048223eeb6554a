// The wall file's owner on its own, with no host at all (this suite links no
// host): what a sysop's tool gets. Its files are planted as an attacker or a
// careless sysop would leave them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "board/posters.h"
#include "board/wall_entry.h"
#include "board/wall_file.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"

namespace board {

namespace {

namespace fs = std::filesystem;

WallEntry entry(const std::string& text) {
  WallEntry e{};
  text.copy(e.text, sizeof e.text - 1);
  std::string("Someone").copy(e.author, sizeof e.author - 1);
  setEntryTime(e, 826621500);
  return e;
}

std::string bytesOf(const std::vector<WallEntry>& entries) {
  return std::string(reinterpret_cast<const char*>(entries.data()),
                     entries.size() * sizeof(WallEntry));
}

void writeBytes(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << bytes;
  ::chmod(path.c_str(), mode);
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

std::vector<std::string> textsOf(const Wall& wall) {
  std::vector<std::string> out;
  for (int i = 0; i < wall.wallCount; ++i) out.push_back(textOf(wall.wallEntries[i]));
  return out;
}

class WallFileOwnerTest : public ::testing::Test {
 protected:
  std::string module() const { return dir + "/WALL"; }
  std::string wallPath() const { return module() + ".DAT"; }
  WallFile openWall() {
    OpenedWall opened = WallFile::open(module());
    EXPECT_TRUE(opened.wallFile.has_value()) << opened.status.detail;
    return *opened.wallFile;
  }

  ScratchDir scratch_{"murivex-owner"};
  std::string dir = scratch_.path().string();
};

TEST_F(WallFileOwnerTest, LoadChangeAndRestoreWithNoHost) {
  WallFile file = openWall();
  EXPECT_EQ(readFile(wallPath()), "");  // a missing wall is made, empty
  Wall wall;
  WallStatus loaded = file.loadWall(wall);
  EXPECT_TRUE(loaded.ok && loaded.changed);
  ASSERT_EQ(wall.wallCount, 1);
  EXPECT_EQ(readFile(wallPath()).size(), 112u);  // the starter, written once
  EXPECT_FALSE(file.loadWall(wall).changed);

  WallStatus added = file.change(wall, [](Wall& now) { return appendEntry(now, entry("two")); });
  EXPECT_TRUE(added.ok && added.changed);
  EXPECT_EQ(wall.wallCount, 2);
  // Nothing to do: nothing written, the wall is the file's.
  std::string before = readFile(wallPath());
  WallStatus none = file.change(wall, [](Wall&) { return false; });
  EXPECT_TRUE(none.ok);
  EXPECT_FALSE(none.changed);
  EXPECT_EQ(readFile(wallPath()), before);

  Wall restored;
  appendEntry(restored, entry("restored"));
  EXPECT_TRUE(file.saveWall(restored).ok);
  Wall now;
  EXPECT_TRUE(file.load(now).ok);
  EXPECT_EQ(textsOf(now), std::vector<std::string>{"restored"});
}

TEST_F(WallFileOwnerTest, PlantedTemporaryNamesNeverTakeTheSaveNorAreFollowed) {
  // What the old fixed temporary name could be made into, each planted before
  // a save: the save goes through and leaves the planted thing as it was.
  std::string target = dir + "/target";
  struct Case {
    std::string name;
    std::function<void(const std::string&)> plant;
  } cases[] = {
      {"link to a private file", [&](const std::string& at) { fs::create_symlink(target, at); }},
      {"root's leftover file", [](const std::string& at) { writeBytes(at, "left", 0400); }},
      {"FIFO", [](const std::string& at) { ::mkfifo(at.c_str(), 0666); }},
      {"directory", [](const std::string& at) { fs::create_directory(at); }},
  };
  for (const auto& c : cases) {
    fs::remove_all(wallPath() + ".TMP");
    writeBytes(target, "private bytes", 0600);
    writeBytes(wallPath(), bytesOf({entry("one")}), 0666);
    c.plant(wallPath() + ".TMP");
    WallFile file = openWall();
    Wall wall;
    WallStatus saved = file.change(wall, [](Wall& now) { return appendEntry(now, entry("two")); });
    EXPECT_TRUE(saved.ok) << c.name << ": " << saved.detail;
    EXPECT_EQ(readFile(wallPath()), bytesOf({entry("one"), entry("two")})) << c.name;
    // The wall keeps its permissions; the target keeps its bytes and its own.
    EXPECT_EQ(modeOf(wallPath()), 0666u) << c.name;
    EXPECT_EQ(readFile(target), "private bytes") << c.name;
    EXPECT_EQ(modeOf(target), 0600u) << c.name;
  }
}

TEST_F(WallFileOwnerTest, LinkedWallIsReadAndReplacedAtItsTargetAndStaysALink) {
  fs::create_directory(dir + "/shared");
  std::string target = dir + "/shared/ONE.DAT";
  writeBytes(target, bytesOf({entry("shared line")}), 0640);
  fs::create_symlink(target, wallPath());
  WallFile file = openWall();
  EXPECT_EQ(file.realPath(), target);
  EXPECT_EQ(file.lockPath(), target + ".LCK");  // one lock for every door on the wall
  Wall wall;
  ASSERT_TRUE(file.loadWall(wall).ok);
  EXPECT_EQ(textsOf(wall), std::vector<std::string>{"shared line"});
  ASSERT_TRUE(file.change(wall, [](Wall& now) { return appendEntry(now, entry("added")); }).ok);
  EXPECT_TRUE(fs::is_symlink(wallPath()));
  EXPECT_EQ(fs::read_symlink(wallPath()), target);
  EXPECT_EQ(readFile(target), bytesOf({entry("shared line"), entry("added")}));
  EXPECT_EQ(modeOf(target), 0640u);
  EXPECT_FALSE(fs::exists(wallPath() + ".LCK"));
}

TEST_F(WallFileOwnerTest, WhatIsNotAWallIsRefusedAndLeftAsItIs) {
  std::string target = dir + "/elsewhere";
  struct Case {
    std::string name;
    std::function<void()> plant;
    std::string message;
    std::string detail;  // a piece of the log's line
  } cases[] = {
      {"link to a short file",
       [&] { writeBytes(target, "root:x:0:0\n"), fs::create_symlink(target, wallPath()); },
       "is not a wall file", "which is not a file of whole records"},
      {"link to a file of torn records",
       [&] { writeBytes(target, std::string(1000, 'p')), fs::create_symlink(target, wallPath()); },
       "is not a wall file", "which is not a file of whole records"},
      {"link to nothing", [&] { fs::create_symlink(target, wallPath()); },
       "Could not locate data file", "No such file or directory"},
      {"link to a FIFO",
       [&] { ::mkfifo(target.c_str(), 0666), fs::create_symlink(target, wallPath()); },
       "is not a wall file", "is not a regular file"},
      {"FIFO", [&] { ::mkfifo(wallPath().c_str(), 0666); }, "is not a wall file",
       "is not a regular file"},
      {"directory", [&] { fs::create_directory(wallPath()); }, "is not a wall file",
       "is not a regular file"},
  };
  for (const auto& c : cases) {
    fs::remove_all(wallPath());
    fs::remove_all(target);
    c.plant();
    std::string targetBefore = fs::is_regular_file(target) ? readFile(target) : "";
    OpenedWall opened = WallFile::open(module());
    EXPECT_FALSE(opened.wallFile.has_value()) << c.name;
    EXPECT_NE(opened.status.message.find(c.message), std::string::npos)
        << c.name << ": " << opened.status.message;
    EXPECT_NE(opened.status.message.find(wallPath()), std::string::npos) << c.name;
    EXPECT_NE(opened.status.detail.find(c.detail), std::string::npos)
        << c.name << ": " << opened.status.detail;
    // Untouched: no starter written into it, nothing created through a link.
    if (fs::is_regular_file(target)) {
      EXPECT_EQ(readFile(target), targetBefore) << c.name;
    }
    if (c.name == "link to nothing") {
      EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_FALSE(fs::exists(target + ".LCK")) << c.name;
  }
}

TEST_F(WallFileOwnerTest, PlantedLockLinkIsNotFollowedAndTheChangeIsRefused) {
  std::string target = dir + "/created-through-the-lock";
  writeBytes(wallPath(), bytesOf({entry("one")}));
  fs::create_symlink(target, wallPath() + ".LCK");
  WallFile file = openWall();
  Wall wall;
  WallStatus saved = file.change(wall, [](Wall& now) { return appendEntry(now, entry("two")); });
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.message, "Could not create the grafitti wall file");
  EXPECT_NE(saved.detail.find("Too many levels of symbolic links"), std::string::npos)
      << saved.detail;
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(readFile(wallPath()), bytesOf({entry("one")}));
  // The wall shown is the file's.
  EXPECT_EQ(textsOf(wall), std::vector<std::string>{"one"});
}

// The poster file is read as a planted file: what is not a whole line of a
// record's key and a name is left off, and a name can never break a line.
TEST(PosterFile, ReadsOnlyWholeLinesOfAKeyAndAName) {
  std::string key = posterKey(entry("a line"));
  std::string other = posterKey(entry("another"));
  EXPECT_EQ(key.size(), 224u);
  EXPECT_NE(key, other);
  std::string text = key + "\tAlice\n" +                 // kept
                     "zz" + key.substr(2) + "\tBob\n" +  // no key
                     key.substr(1) + "\tCarol\n" +       // short key
                     other + "\t   \n" +                 // no name
                     other + "\tDave";                   // cut: no line end
  EXPECT_EQ(parsePosters(text), (std::map<std::string, std::string>{{key, "Alice"}}));
  EXPECT_EQ(posterName(" Eve\tof\nthe\x1b[2J board "), "Eve?of?the?[2J board");
  EXPECT_EQ(posterName(std::string(100, 'x')).size(), 64u);
  std::map<std::string, std::string> posters{{key, posterName("Zo\x89 \x01")}, {other, "Bob"}};
  EXPECT_EQ(parsePosters(formatPosters(posters)), posters);
}

}  // namespace

}  // namespace board
