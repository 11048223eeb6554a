// The few file operations every writer of the system shares: the wall's save,
// the exports, the network's packets. Each of them writes a file whole under a
// fresh name and renames it into place; these are the steps they have in
// common. And the one way a small file is read: drop files, settings,
// packets, a restore, whatever a user may have put in its place.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace files {

// write(2) of the whole buffer, riding out short writes and signals. False
// with errno set when it could not be written (ENOSPC for a write that took
// nothing).
bool writeAll(int fd, const void* data, std::size_t size);

// "<what> '<path>': <the system's error text>", as the wall's messages
// name a file that failed.
std::string describe(const std::string& what, const std::string& path, int error);

// The characters that end a directory's name in a path: '/', and on Windows
// the backslash too (drive letters and backslashes in settings, drop files and
// the module's path).
#ifdef _WIN32
inline constexpr const char* kPathSeparators = "/\\";
#else
inline constexpr const char* kPathSeparators = "/";
#endif

// Whether path starts from a root: "/..."; on Windows also "\\...", "C:\..."
// and "C:/...".
bool isAbsolutePath(const std::string& path);

// The directory part of a path: "." for a bare name, "/" for a name in the
// root (on Windows "C:\" for one in a drive's root).
std::string directoryOf(const std::string& path);

// Flushes the directory that holds path to the disk, so that a rename into it
// survives a crash. Nothing is reported: the file itself is already safe.
void syncDirectoryOf(const std::string& path);

// Who owns what the system writes. A door is often started as root once, and
// a sysop runs the tool as root; the board's own user must still be able to
// replace every file afterwards. So a file that replaces another keeps the
// owner, group and mode of the one it replaces (never its set-id or sticky
// bits), and a file made anew takes,
// when the process runs as root (euid 0), the owner and group of the directory
// it is made in. Each returns 0, or the errno of an owner root could not give
// (then the file must not be put in place). A process that is not root keeps
// its own owner, and the group only where it may give it.

// For a file written under a fresh name (fd) that is about to be renamed over
// path: the owner, group and mode of the regular file at path (looked at
// without following a link); where there is none, freshMode less the umask
// and, as root, the directory's owner and group.
int adoptReplacedFile(int fd, const std::string& path, mode_t freshMode);

#ifndef _WIN32
// As adoptReplacedFile, for the file name in the open directory dir.
int adoptReplacedFileIn(int fd, int dir, const std::string& name, mode_t freshMode);
#endif

// For a file just created at path (fd): as root, its directory's owner and
// group. Nothing otherwise.
int adoptNewFile(int fd, const std::string& path);

// Opens path with flags (O_RDONLY, O_WRONLY or O_RDWR, O_APPEND), creating
// it with mode when it is missing. Never through a link (ELOOP), never waiting
// on a FIFO (O_NONBLOCK; the caller checks it is a regular file), close on
// exec. A file it creates is given to the directory's owner as adoptNewFile
// says. -1 with errno when it cannot be opened or given.
int openCreating(const std::string& path, int flags, mode_t mode);

// Whether an open takes what a link at the path points to.
enum class Links { kFollow, kRefuse };

// Why openRegular gave no descriptor.
enum class OpenFault {
  kNone,
  kLink,        // a link stands at the path and links are refused (error is ELOOP)
  kNotRegular,  // a directory, a FIFO, a device: opened, looked at, closed
  kError,       // the open failed with error (ENOENT when nothing is there)
};

struct RegularFile {
  int fd = -1;  // open, close on exec, O_NONBLOCK set; the caller closes it
  OpenFault fault = OpenFault::kNone;
  int error = 0;      // errno of kLink and kError
  struct stat st {};  // the open file's, when fd is open
};

// Opens path with flags (O_RDONLY, O_WRONLY or O_RDWR, O_APPEND, O_TRUNC)
// and gives it only when it is a regular file. Never waiting on a FIFO
// (O_NONBLOCK), and through a link only with Links::kFollow. With O_CREAT a
// missing file is made with mode as openCreating makes it (never through a
// link, whatever links says).
RegularFile openRegular(const std::string& path, int flags, Links links, mode_t mode = 0);

enum class ReadStatus {
  kRead,        // bytes holds the whole file
  kMissing,     // nothing at the path (error is ENOENT)
  kNotRegular,  // a directory, a FIFO, a device: never read
  kTooLarge,    // more than the limit; bytes holds the first limit bytes
  kError,       // open or read failed with error (ELOOP for a refused link)
};

struct FileRead {
  ReadStatus status = ReadStatus::kError;
  int error = 0;      // errno of kMissing and kError
  std::string bytes;  // what was read, never more than the limit
};

// Reads the regular file at path, of at most limit bytes. Opened without
// waiting (a FIFO in its place must not hang the reader) and read only when
// it is a regular file; the limit holds however large the file says it is
// or grows while it is read.
FileRead readRegularFile(const std::string& path, std::size_t limit, Links links);

}  // namespace files
