// An export is replaced whole, never written through a link planted in its
// place, and a failure leaves the old file and no temporary one.
#include "exports/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "testing/record_images.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

std::size_t filesIn(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(AtomicFile, WritesAndReplacesWhole) {
  ScratchDir dir("atomic");
  std::string path = (dir.path() / "wall.ans").string();
  ASSERT_EQ(writeFileAtomically(path, "first"), "");
  EXPECT_EQ(readFile(path), "first");
  ::chmod(path.c_str(), 0640);
  ASSERT_EQ(writeFileAtomically(path, "second"), "");
  EXPECT_EQ(readFile(path), "second");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's mode is kept
  EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(AtomicFile, PlantedLinkIsReplacedNotFollowed) {
  ScratchDir dir("atomic");
  fs::path victim = dir.path() / "passwd";
  { std::ofstream(victim) << "precious"; }
  fs::path target = dir.path() / "wall.html";
  fs::create_symlink(victim, target);
  ASSERT_EQ(writeFileAtomically(target.string(), "<html>"), "");
  EXPECT_EQ(readFile(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(readFile(target), "<html>");
}

TEST(AtomicFile, FailureNamesThePathAndLeavesNothing) {
  ScratchDir dir("atomic");
  std::string missing = (dir.path() / "no-such-dir" / "wall.ans").string();
  std::string fault = writeFileAtomically(missing, "x");
  EXPECT_NE(fault.find(missing), std::string::npos);
  EXPECT_NE(fault.find("No such file or directory"), std::string::npos);
  // A directory in the target's place cannot be replaced: the old one stays.
  fs::path taken = dir.path() / "wall.txt";
  fs::create_directory(taken);
  { std::ofstream(taken / "inside") << "kept"; }
  EXPECT_NE(writeFileAtomically(taken.string(), "x"), "");
  EXPECT_EQ(readFile(taken / "inside"), "kept");
  EXPECT_EQ(filesIn(dir.path()), 1u);  // no temporary file left behind
}

}  // namespace
