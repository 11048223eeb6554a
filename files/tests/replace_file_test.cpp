/*
 * Runs replaceFile and stageFile on real files in scratch directories and judges them by what is
 * left on the disk. A string is wrapped as the content callback, the call runs, and then the step,
 * errno, content, mode and number of directory entries are compared. Counting entries is how a
 * forgotten temporary file shows up. The mode test changes the umask, which belongs to the whole
 * process, so it puts the old one back.
 */
#include "files/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/file_io.h"
#include "testing/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives "" just as an empty one does, so only a comparison with
// expected text proves the file is there.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t filesIn(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

// The lambda holds its own copy of bytes, so the writer may outlive the string it was made from.
files::ContentWriter writing(const std::string& bytes) {
  return [bytes](int fd) { return files::writeAll(fd, bytes.data(), bytes.size()); };
}

TEST(ReplaceFile, TheOldFileStaysWholeUnlessEveryStepSucceeds) {
  // The last check before the rename sees the new file whole under its
  // fresh name; whatever stops the replace leaves the old file and nothing
  // beside it.
  struct Case {
    const char* name;
    bool writes;
    bool goAhead;
    files::WriteStep step;
    const char* after;
  } cases[] = {
      {"replaced", true, true, files::WriteStep::kDone, "new"},
      {"writer fails", false, true, files::WriteStep::kWrite, "old"},
      {"called off", true, false, files::WriteStep::kCalledOff, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("replace");
    std::string path = (dir.path() / "WALL.DAT").string();
    std::ofstream(path) << "old";
    std::string seen;
    files::ReplaceRules rules;
    // Runs only after write, flush and close have succeeded; in the "writer fails" case it is
    // never reached and seen stays empty.
    rules.beforeRename = [&](const std::string& temporary) {
      seen = contentOf(temporary);
      return c.goAhead;
    };
    // replaceFile takes the error from errno right after a false return, so a failing writer must
    // set it.
    files::ContentWriter write = c.writes ? writing("new") : [](int) {
      errno = ENOSPC;
      return false;
    };
    files::WriteResult result = files::replaceFile(path, write, rules);
    EXPECT_EQ(result.step, c.step);
    EXPECT_EQ(seen, c.writes ? "new" : "");
    EXPECT_EQ(contentOf(path), c.after);
    EXPECT_EQ(filesIn(dir.path()), 1u);
    // Calling off is a decision, not a system error, so its error is 0.
    EXPECT_EQ(result.error, c.writes ? 0 : ENOSPC);
  }
}

TEST(ReplaceFile, ANewFileTakesItsModeLessTheUmaskOrAsGiven) {
  ScratchDir dir("replace-mode");
  mode_t before = ::umask(022);
  files::ReplaceRules lessUmask;
  lessUmask.freshMode = 0666;
  files::ReplaceRules asGiven = lessUmask;
  asGiven.freshModeAsIs = true;
  std::string masked = (dir.path() / "masked").string();
  std::string exact = (dir.path() / "exact").string();
  EXPECT_TRUE(files::replaceFile(masked, writing("x"), lessUmask).ok());
  EXPECT_TRUE(files::replaceFile(exact, writing("x"), asGiven).ok());
  // A file that is there keeps its own mode, whatever the rules say.
  ASSERT_EQ(::chmod(exact.c_str(), 0600), 0);
  EXPECT_TRUE(files::replaceFile(exact, writing("y"), asGiven).ok());
  ::umask(before);
  struct stat st {};
  ASSERT_EQ(::stat(masked.c_str(), &st), 0);
  // 0666 less the umask 022 gives 0644.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(::stat(exact.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(contentOf(exact), "y");

#ifndef _WIN32
  // Its set-id and sticky bits are not: what is written is no program.
  ASSERT_EQ(::chmod(exact.c_str(), 07755), 0);
  EXPECT_TRUE(files::replaceFile(exact, writing("z"), asGiven).ok());
  ASSERT_EQ(::stat(exact.c_str(), &st), 0);
  // Of 07755 only the permission bits 0755 carry over.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
#endif
}

TEST(ReplaceFile, AStagedFileKeepsItsSuffixAndNothingStaysOfAFailedOne) {
  ScratchDir dir("stage");
  std::string pattern = (dir.path() / "murivex-XXXXXX.tmp").string();
  // The 4 is the length of ".tmp", which keeps the X's just before it; an empty owner function
  // skips that step.
  files::WriteResult staged = files::stageFile(pattern, 4, {}, writing("packet"));
  ASSERT_TRUE(staged.ok());
  EXPECT_NE(staged.temporary, pattern);
  EXPECT_EQ(staged.temporary.substr(staged.temporary.size() - 4), ".tmp");
  EXPECT_EQ(contentOf(staged.temporary), "packet");
  ::unlink(staged.temporary.c_str());

  // The owner's return value is itself the errno reported, and the writer is not called after it.
  files::WriteResult refused = files::stageFile(
      pattern, 4, [](int) { return EPERM; }, writing("packet"));
  EXPECT_EQ(refused.step, files::WriteStep::kOwner);
  EXPECT_EQ(refused.error, EPERM);
  files::WriteResult nowhere =
      files::stageFile((dir.path() / "gone/XXXXXX").string(), 0, {}, writing("x"));
  EXPECT_EQ(nowhere.step, files::WriteStep::kCreate);
  EXPECT_EQ(nowhere.error, ENOENT);
  EXPECT_EQ(filesIn(dir.path()), 0u);
}

}  // namespace
