// The node's activity file: its bytes, its permissions, and the failures that
// leave the visit going.
#include "module/activity.h"

#include <sys/stat.h>

#include <string>

#include "wall_fixture.h"

namespace wall {

namespace {

class ActivityTest : public WallTest {
 protected:
  void SetUp() override {
    WallTest::SetUp();
    // The permissions asked for are what the file gets under the usual mask.
    oldMask_ = umask(022);
  }
  void TearDown() override {
    umask(oldMask_);
    WallTest::TearDown();
  }
  std::string file() const { return dir + "/USERDOES.7"; }
  mode_t oldMask_ = 022;
  ActivityFile activity{dir, 7};
};

TEST_F(ActivityTest, HoldsTwentyTwoBytesOfTheText) {
  struct Case {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"Murivex v1.01", std::string("Murivex v1.01") + std::string(9, '\0')},
      {std::string(30, 'x'), std::string(22, 'x')},  // cut, with no terminator
  };
  for (const auto& c : cases) {
    writeFile(file(), std::string(100, '#'));  // an older, longer file is cut
    ASSERT_EQ(activity.writeActivity("%s", c.text.c_str()), 0);
    EXPECT_EQ(readFile(file()), c.bytes);
    EXPECT_STREQ(activity.path(), file().c_str());
  }
  struct stat st {};
  ASSERT_EQ(stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(activity.removeActivity(), 0);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(ActivityTest, FileThatCannotBeMadeIsNeitherWrittenNorRemoved) {
  ActivityFile missing(dir + "/no-such-directory", 7);
  EXPECT_EQ(missing.writeActivity("Murivex v1.01"), -1);
  EXPECT_STREQ(missing.path(), "");
  EXPECT_EQ(missing.removeActivity(), 0);

  // A system path too long for the name writes nothing rather than a cut name.
  std::string longPath = dir + "/" + std::string(70, 'p');
  std::filesystem::create_directory(longPath);
  ActivityFile tooLong(longPath, 7);
  EXPECT_EQ(tooLong.writeActivity("Murivex v1.01"), -1);
  EXPECT_STREQ(tooLong.path(), "");
  EXPECT_TRUE(std::filesystem::is_empty(longPath));
}

TEST_F(ActivityTest, VisitGoesOnWhenTheFileCannotBeMade) {
  writeTemplates({makeTemplate({0x0E})});
  host.systemDirectory = dir + "/no-such-directory";
  host.type("Q");
  visit();
  // The reason in the log between the arrival and the departure.
  EXPECT_EQ(host.logLines(),
            (std::vector<std::string>{"Test Caller entered Murivex",
                                      "Could not write the activity file '" + host.systemDirectory +
                                          "/USERDOES.1': No such file or directory",
                                      "Test Caller left Murivex"}));
  EXPECT_EQ(host.rowText(12), std::string(18, ' ') + "Thank you for using Murivex v1.01");
}

}  // namespace

}  // namespace wall
