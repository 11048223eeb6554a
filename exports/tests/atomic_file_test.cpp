// An export is replaced whole, never written through a link planted in its
// place, and a failure leaves the old file and no temporary one.
#include "exports/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "testing/record_images.h"
#include "testing/scratch_dir.h"

namespace exports {

namespace fs = std::filesystem;

namespace {

// Counts the entries directly in dir by walking to the default-constructed end iterator. Links and
// subdirectories count as one each, and what a subdirectory holds is not counted.
std::size_t filesIn(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(AtomicFile, WritesAndReplacesWhole) {
  ScratchDir dir("atomic");
  std::string path = (dir.path() / "wall.ans").string();
  ASSERT_EQ(writeFileAtomically(path, "first"), "");
  EXPECT_EQ(readFile(path), "first");
  ::chmod(path.c_str(), 0640);
  // The second write meets an existing file whose mode has just been set to 0640, so the mode seen
  // below can be compared with a known one.
  ASSERT_EQ(writeFileAtomically(path, "second"), "");
  EXPECT_EQ(readFile(path), "second");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's mode is kept
  // The target is the one entry: a temporary file left by either write would make it two.
  EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(AtomicFile, PlantedLinkIsReplacedNotFollowed) {
  ScratchDir dir("atomic");
  fs::path victim = dir.path() / "passwd";
  { std::ofstream(victim) << "precious"; }
  fs::path target = dir.path() / "wall.html";
  fs::create_symlink(victim, target);
  ASSERT_EQ(writeFileAtomically(target.string(), "<html>"), "");
  // Reading the target back gives "<html>" even if the write went through the link, so this check
  // and the next are the ones that tell replacing from following.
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
  // The one entry is the directory wall.txt itself; its file "inside" is a level down. The count
  // also shows that the first failure did not create no-such-dir.
  EXPECT_EQ(filesIn(dir.path()), 1u);  // no temporary file left behind
}

TEST(AtomicFile, ATargetThatIsNoFileNorLinkIsRefusedAndLeftAsItIs) {
  ScratchDir dir("atomic");
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> make;
    const char* kind;
    bool needsRoot;
  } cases[] = {
      {"fifo", [](const std::string& at) { return ::mkfifo(at.c_str(), 0644) == 0; }, "a FIFO",
       false},
      {"socket",
       [](const std::string& at) {
         int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The copy stops one byte short of the array, so the zeroed last byte still ends the
         // path.
         at.copy(address.sun_path, sizeof address.sun_path - 1);
         // Binding creates the socket's file, which stays after the descriptor is closed and so is
         // there for the write to meet.
         bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return bound;
       },
       "a socket", false},
      // A copy of /dev/null, as a careless export = /dev/null would name it.
      {"null",
       [](const std::string& at) {
         struct stat null {};
         return ::stat("/dev/null", &null) == 0 &&
                ::mknod(at.c_str(), S_IFCHR | 0666, null.st_rdev) == 0;
       },
       "a character device", true},
  };
  for (const auto& c : cases) {
    // Making a device node takes privilege, so without root this case is skipped before anything
    // is created.
    if (c.needsRoot && ::geteuid() != 0) continue;
    std::string path = (dir.path() / c.name).string();
    ASSERT_TRUE(c.make(path)) << c.name << ": " << std::strerror(errno);
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    EXPECT_EQ(writeFileAtomically(path, "wall"),
              path + ": is " + c.kind + ", not a regular file; left as it is");
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    // A file renamed into place would bring another inode, even with the same name and mode.
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
  }
  // As root all three nodes were made, otherwise just the FIFO and the socket.
  EXPECT_EQ(filesIn(dir.path()), ::geteuid() == 0 ? 3u : 2u);  // no temporary file left
}

}  // namespace

}  // namespace exports
