// The package's Debian changelog as the build makes it from the tree's
// (debian_changelog.cmake, run as the build runs it): each version's own
// entry, newest first, each with its own date; a version without its entry,
// and a changelog that breaks a rule, refused with the fault named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kMaintainer = "Jo Sysop <jo@board.invalid>";

// One entry as packaging/changelog holds it.
std::string entry(const std::string& version, const std::string& date,
                  const std::string& text = "  * What this version brings.\n") {
  return "murivex (" + version + ") unstable; urgency=medium\n\n" + text +
         "\n -- @MURIVEX_MAINTAINER@  " + date + "\n";
}

const std::string kDecember = "Thu, 24 Dec 2026 12:00:00 +0000";
const std::string kJanuary = "Mon, 04 Jan 2027 12:00:00 +0000";

class ChangelogTest : public ::testing::Test {
 protected:
  // The build's step on this changelog for the package of version.
  ChildRun make(const std::string& changelog, const std::string& version) {
    std::ofstream(in_, std::ios::binary) << changelog;
    ChildSpec plan;
    plan.argv = {CMAKE_COMMAND,
                 "-DCHANGELOG=" + in_.string(),
                 "-DVERSION=" + version,
                 "-DMAINTAINER=" + kMaintainer,
                 "-DOUT=" + out_.string(),
                 "-P",
                 DEBIAN_CHANGELOG};
    return runChild(plan);
  }

  ScratchDir dir_{"murivex-changelog"};
  fs::path in_ = dir_.path() / "changelog";
  fs::path out_ = dir_.path() / "changelog.Debian";
};

TEST_F(ChangelogTest, EachVersionsOwnEntryGoesInWithTheMaintainer) {
  // Its text as written, whatever it holds (CMake's list separator, brackets).
  const std::string changelog =
      entry("1.02-1", kJanuary, "  * Lines [1-9]; a second line\n    under it.\n") + "\n" +
      entry("1.01-1", kDecember);
  ChildRun r = make(changelog, "1.02-1");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected = changelog;
  for (std::size_t at; (at = expected.find("@MURIVEX_MAINTAINER@")) != std::string::npos;) {
    expected.replace(at, 20, kMaintainer);
  }
  EXPECT_EQ(readFile(out_), expected);
}

TEST_F(ChangelogTest, AVersionWithoutItsOwnEntryOrABrokenRuleIsRefused) {
  struct Case {
    const char* what;
    std::string changelog;
    std::string version;
    std::string fault;
  } cases[] = {
      {"the version built has none", entry("1.01-1", kDecember), "1.02-1",
       "has no entry for murivex 1.02-1 at its top"},
      {"a newer version's entry on top",
       entry("1.02-1", kJanuary) + "\n" + entry("1.01-1", kDecember), "1.01-1",
       "has no entry for murivex 1.01-1 at its top"},
      {"no entry at all", "", "1.01-1", "has no entry for murivex 1.01-1"},
      {"two versions, one date", entry("1.02-1", kDecember) + "\n" + entry("1.01-1", kDecember),
       "1.02-1",
       "1.01-1 has the date of 1.02-1 (" + kDecember + "): each version's entry has its own"},
      {"the newer below the older", entry("1.02-1", kDecember) + "\n" + entry("1.01-1", kJanuary),
       "1.02-1", "1.01-1 is dated " + kJanuary + ", after 1.02-1 above it"},
      {"one version twice", entry("1.02-1", kJanuary) + "\n" + entry("1.02-1", kDecember), "1.02-1",
       "a second entry of 1.02-1"},
      {"an entry without its last line",
       "murivex (1.02-1) unstable; urgency=medium\n\n  * New.\n\n" + entry("1.01-1", kDecember),
       "1.02-1", "the entry of 1.02-1 has no last line"},
      {"a date that is not UTC's", entry("1.01-1", "Thu, 24 Dec 2026 13:00:00 +0100"), "1.01-1",
       "(a date in UTC)"},
      {"an entry that says nothing", entry("1.01-1", kDecember, ""), "1.01-1",
       "the entry of 1.01-1 says nothing of what changed"},
  };
  for (const Case& c : cases) {
    fs::remove(out_);
    ChildRun r = make(c.changelog, c.version);
    EXPECT_NE(r.status, 0) << c.what;
    // CMake folds its messages' lines; the fault is read as one line.
    std::string said;
    for (char ch : r.err) {
      if (ch == '\n' || ch == ' ') {
        if (!said.empty() && said.back() != ' ') said += ' ';
      } else {
        said += ch;
      }
    }
    EXPECT_NE(said.find(c.fault), std::string::npos) << c.what << ":\n" << r.err;
    EXPECT_FALSE(fs::exists(out_)) << c.what;
  }
}

}  // namespace
