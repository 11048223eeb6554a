// The wall module run for real: the program in a pseudo-terminal, its screen as
// a terminal emulator shows it, its files on the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "testing/pty_screen.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"

namespace wall {

namespace {

class WallE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_symlink(WALLMODULE, dir + "/WALL");
    std::ofstream(dir + "/WALL.DEF", std::ios::binary)
        << templateRecord({0x0E}, false) << templateRecord({0x0C, 0x0A}, false)
        << templateRecord({0x1F, 0x1B, 0x13}, true);
  }
  void writeWall(const std::string& bytes) {
    std::ofstream(dir + "/WALL.DAT", std::ios::binary) << bytes;
  }

  std::unique_ptr<PtyScreen> start(std::vector<std::string> args = {}, bool utf8 = true) {
    args.insert(args.begin(), "--local");
    args.insert(args.begin(), dir + "/WALL");
    return run(args, utf8);
  }

  // Any command line in the test directory's pseudo-terminal.
  std::unique_ptr<PtyScreen> run(const std::vector<std::string>& argv, bool utf8 = true) {
    PtyScreen::Options options;
    options.cwd = dir;
    options.env = {"USER=e2e caller", "TZ=UTC"};
    options.utf8 = utf8;
    return std::make_unique<PtyScreen>(argv, options);
  }

  ScratchDir scratch_{"murivex-e2e"};
  std::string dir = scratch_.path().string();
};

TEST_F(WallE2eTest, CallerAddsDeletesRedrawsAndLeaves) {
  writeWall(wallRecord("first line on the wall", "Alice", 825671100, 0));
  auto screen = start();
  ASSERT_TRUE(screen->waitForText("[Q/Enter] Quit"));
  EXPECT_EQ(screen->rowText(1), "Murivex v1.0  Made by the Murivex developers, 2026");
  std::string rule;
  for (int i = 0; i < 77; ++i) rule += "\u2500";
  EXPECT_EQ(screen->rowText(2), rule);
  EXPECT_EQ(screen->rowText(4), "  1. first line on the wall");
  EXPECT_EQ(screen->cell(6, 4).attribute, 0x0E);
  EXPECT_EQ(screen->rowText(5), std::string(51, ' ') + "Alice at 09:05 on 03/01/96");
  EXPECT_EQ(screen->cell(60, 5).attribute, 0x08);
  EXPECT_EQ(screen->cell(3, 24).attribute, 0x0E);  // the A of the menu
  // The activity file exists while the caller is on the wall.
  EXPECT_EQ(readFile(dir + "/USERDOES.1"), std::string("Murivex v1.01") + std::string(9, '\0'));

  // Add a line in the second template, chosen from the chooser's samples.
  screen->send("a");
  ASSERT_TRUE(screen->waitForText("Line:"));
  screen->send("hello wide world\r");
  ASSERT_TRUE(screen->waitForText("Signature ("));
  screen->send("Bob\r");
  ASSERT_TRUE(screen->waitForText("Select a color template:"));
  EXPECT_EQ(screen->rowText(5), "  2. This is how the just-entered-text will look like...");
  EXPECT_EQ(screen->cell(6, 5).attribute, 0x0C);
  EXPECT_EQ(screen->cell(7, 5).attribute, 0x0A);
  EXPECT_EQ(screen->cell(6, 6).attribute, 0x1F);  // the third: white on blue
  screen->send("2\r");
  ASSERT_TRUE(screen->waitForText("1. hello wide world"));
  ASSERT_TRUE(screen->waitForText("[Q/Enter] Quit"));
  EXPECT_EQ(screen->rowText(6), "  2. first line on the wall");
  EXPECT_EQ(screen->cell(6, 4).attribute, 0x0C);  // h
  EXPECT_EQ(screen->cell(7, 4).attribute, 0x0A);  // e
  EXPECT_EQ(screen->cell(8, 4).attribute, 0x0C);  // l

  // Delete the older line; the caller is the sysop at 65535.
  screen->send("D");
  ASSERT_TRUE(screen->waitForText("Which one do you want to delete:"));
  screen->send("2\r");
  ASSERT_TRUE(screen->waitFor([&] { return screen->rowText(6).empty(); }));
  ASSERT_TRUE(screen->waitForText("[Q/Enter] Quit"));
  EXPECT_EQ(screen->rowText(4), "  1. hello wide world");

  // Redraw, then leave through the farewell.
  screen->send("r");
  ASSERT_TRUE(screen->waitForText("[Q/Enter] Quit"));
  EXPECT_EQ(screen->rowText(4), "  1. hello wide world");
  screen->send("\r");
  EXPECT_EQ(screen->waitExit(10000), 0);
  EXPECT_EQ(screen->rowText(12), std::string(18, ' ') + "Thank you for using Murivex v1.01");
  EXPECT_EQ(screen->cell(19, 12).attribute, 0x08);
  EXPECT_EQ(screen->rowText(23), std::string(7, ' ') + "Made by the Murivex developers, 2026");
  EXPECT_EQ(screen->cell(20, 23).attribute, 0x08);

  std::string wall = readFile(dir + "/WALL.DAT");
  ASSERT_EQ(wall.size(), 112u);
  EXPECT_EQ(wall.substr(0, 17), std::string("hello wide world\0", 17));
  EXPECT_EQ(wall.substr(71, 4), std::string("Bob\0", 4));
  EXPECT_EQ(wall[111], 1);
  EXPECT_FALSE(std::filesystem::exists(dir + "/USERDOES.1"));
  std::string log = readFile(dir + "/murivex.log");
  EXPECT_NE(log.find("e2e caller entered Murivex"), std::string::npos) << log;
  EXPECT_NE(log.find("e2e caller left Murivex"), std::string::npos) << log;
}

TEST_F(WallE2eTest, EscapeSequencesInAStoredLineShowAsGlyphs) {
  // A wall file edited by hand: a clear-screen, a cursor move and a status request.
  writeWall(wallRecord("\x1b[2J\x1b[1;1Hgot you\x1b[6n", "\x1b]0;title\x07", 825671100, 1));
  auto screen = start();
  ASSERT_TRUE(screen->waitForText("[Q/Enter] Quit"));
  EXPECT_EQ(screen->rowText(4), "  1. \u2190[2J\u2190[1;1Hgot you\u2190[6n");
  EXPECT_EQ(screen->rowText(1), "Murivex v1.0  Made by the Murivex developers, 2026");
  // The BEL at its end is the host colour code 7: a colour change, not a byte.
  EXPECT_NE(screen->rowText(5).find("\u2190]0;title at 09:05"), std::string::npos)
      << screen->rowText(5);
  // Nothing of it reached the terminal as a control byte.
  EXPECT_EQ(screen->rawOutput().find("\x1b[1;1Hgot"), std::string::npos);
  EXPECT_EQ(screen->rawOutput().find("\x1b[6n"), std::string::npos);
  screen->send("q");
  EXPECT_EQ(screen->waitExit(10000), 0);
}

TEST_F(WallE2eTest, VisitGoesOnWhenTheLogCannotBeWritten) {
  std::string wall = wallRecord("kept line", "Alice", 825671100, 0);
  writeWall(wall);
  auto screen = start({"--log=" + dir + "/no-such-directory/murivex.log"});
  ASSERT_TRUE(screen->waitForText("[Q/Enter] Quit"));
  EXPECT_EQ(screen->rowText(4), "  1. kept line");
  screen->send("Aa second line\r\r1\r");
  ASSERT_TRUE(screen->waitForText("2. kept line"));
  screen->send("q");
  EXPECT_EQ(screen->waitExit(10000), 0);
  EXPECT_EQ(screen->rowText(12), std::string(18, ' ') + "Thank you for using Murivex v1.01");
  EXPECT_EQ(readFile(dir + "/WALL.DAT").substr(0, 112), wall);
  EXPECT_EQ(readFile(dir + "/WALL.DAT").size(), 224u);
}

TEST_F(WallE2eTest, FileSizeLimitMakesASaveFailWithItsMessage) {
  // Some boards run doors under a file-size limit: 512 bytes here, where the
  // saved wall of five records would need 560.
  std::string wall;
  for (int i = 1; i <= 6; ++i) wall += wallRecord("line " + std::to_string(i), "A", 825671100, 0);
  writeWall(wall);
  auto screen = run({"/bin/sh", "-c", "ulimit -f 1; exec ./WALL --local"});
  ASSERT_TRUE(screen->waitForText("[Q/Enter] Quit"));
  screen->send("D1\r");
  // Alone on the prompt row: nothing wraps onto row 25, the wall is the file's.
  ASSERT_TRUE(screen->waitFor([&] {
    return screen->rowText(24) == "File IO error writing record '4'";
  })) << screen->screenText();
  EXPECT_EQ(screen->rowText(25), "");
  EXPECT_EQ(screen->rowText(4), "  1. line 6");
  EXPECT_EQ(screen->rowText(1), "Murivex v1.0  Made by the Murivex developers, 2026");
  screen->send("q");
  EXPECT_EQ(screen->waitExit(10000), 0);
  EXPECT_EQ(readFile(dir + "/WALL.DAT"), wall);
  // Nothing of the failed save is left beside the wall.
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    std::string name = f.path().filename().string();
    EXPECT_TRUE(name == "WALL" || name == "WALL.DAT" || name == "WALL.DEF" ||
                name == "WALL.DAT.LCK" || name == "murivex.log")
        << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/USERDOES.1"));
}

TEST_F(WallE2eTest, AFailedAddShowsTheWallAsSavedAndSaysSoOnThePromptRow) {
  std::string wall = wallRecord("already there", "Alice", 825671100, 0);
  writeWall(wall);
  // The lock's name taken by a directory: no change can be saved.
  std::filesystem::create_directory(dir + "/WALL.DAT.LCK");
  auto screen = start();
  ASSERT_TRUE(screen->waitForText("[Q/Enter] Quit"));
  screen->send("Anever saved\rBob\r1\r");
  ASSERT_TRUE(screen->waitFor([&] {
    return screen->rowText(24) == "Could not create the grafitti wall file";
  })) << screen->screenText();
  EXPECT_EQ(screen->rowText(4), "  1. already there");
  EXPECT_EQ(screen->rowText(6), "");
  EXPECT_EQ(screen->rowText(25), "");
  screen->send("q");
  EXPECT_EQ(screen->waitExit(10000), 0);
  EXPECT_EQ(readFile(dir + "/WALL.DAT"), wall);
  std::string log = readFile(dir + "/murivex.log");
  EXPECT_NE(log.find("e2e caller's line was not saved: Could not open the wall's lock"),
            std::string::npos)
      << log;
}

TEST_F(WallE2eTest, StartUpMessageStaysWhereTheCursorStood) {
  // A module path long enough for the message to run past column 80, started
  // with the cursor on row 4.
  std::string name = std::string(60, 'w');
  std::filesystem::create_symlink(WALLMODULE, dir + "/" + name);
  auto screen =
      run({"/bin/sh", "-c", "printf 'one\\r\\ntwo\\r\\nthree\\r\\n'; exec ./" + name + " --local"});
  EXPECT_EQ(screen->waitExit(10000), 3);  // the module could not start
  std::string message = "Could not locate data file './" + name + ".DEF'";
  EXPECT_EQ(screen->rowText(4) + screen->rowText(5), message) << screen->screenText();
  EXPECT_EQ(screen->rowText(3), "three");
  EXPECT_EQ(screen->rowText(2), "two");
}

TEST_F(WallE2eTest, UnknownEightBitTerminalGetsNoByteItCouldTakeForAControl) {
  // On a terminal whose locale is not UTF-8, 0x9B is CSI: a stored line must
  // not clear the screen or make it answer.
  writeWall(
      wallRecord("\x9b"
                 "2J\x9b"
                 "6n \x82t\xe9",
                 "Alice", 825671100, 0));
  auto screen = start({}, false);
  ASSERT_TRUE(screen->waitForText("[Q/Enter] Quit"));
  EXPECT_EQ(screen->rowText(4).substr(0, 14), "  1. ?2J?6n ?t");
  EXPECT_EQ(screen->rawOutput().find('\x9b'), std::string::npos);
  EXPECT_EQ(screen->rawOutput().find('\x82'), std::string::npos);
  EXPECT_NE(screen->rawOutput().find('\xe9'), std::string::npos);  // above C1 the byte is itself
  EXPECT_EQ(screen->rowText(1), "Murivex v1.0  Made by the Murivex developers, 2026");
  screen->send("q");
  EXPECT_EQ(screen->waitExit(10000), 0);
}

TEST_F(WallE2eTest, CallerWhoStopsReadingIsLetGoAtTheIdleLimit) {
  writeWall(wallRecord("a line", "Alice", 825671100, 0));
  // The caller's keys on a pipe kept open; its screen a pipe nobody reads, so
  // that redraws fill it.
  int keys[2], screen[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(screen), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(keys[0], 0);
    dup2(screen[1], 1);
    close(keys[1]);
    close(screen[0]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl((dir + "/WALL").c_str(), "./WALL", "--local", "--idle=2", "--log=stalled.log",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  close(screen[1]);
  std::string redraws(400, 'R');
  ASSERT_EQ(write(keys[1], redraws.data(), redraws.size()), static_cast<ssize_t>(redraws.size()));
  // Gone well within a generous bound, though its line still stands open.
  int status = -1;
  for (int waited = 0; waited < 200 && waitpid(pid, &status, WNOHANG) == 0; ++waited) {
    usleep(50 * 1000);
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the door still held the node after 10 s";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string log = readFile(dir + "/stalled.log");
  EXPECT_NE(log.find("took no output"), std::string::npos) << log;
  EXPECT_NE(log.find("left Murivex"), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(dir + "/USERDOES.1"));
  close(keys[1]);
  close(screen[0]);
}

}  // namespace

}  // namespace wall
