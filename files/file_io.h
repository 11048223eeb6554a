// The few file operations every writer of the system shares: the wall's save,
// the exports, the network's packets. Each of them writes a file whole under a
// fresh name and renames it into place; these are the steps they have in
// common. And the one way a small file is read: drop files, settings,
// packets, a restore, whatever a user may have put in its place.
#pragma once

#include <cstddef>
#include <string>

namespace files {

// write(2) of the whole buffer, riding out short writes and signals. False
// with errno set when it could not be written (ENOSPC for a write that took
// nothing).
bool writeAll(int fd, const void* data, std::size_t size);

// The directory part of a path: "." for a bare name, "/" for a name in the root.
std::string directoryOf(const std::string& path);

// Flushes the directory that holds path to the disk, so that a rename into it
// survives a crash. Nothing is reported: the file itself is already safe.
void syncDirectoryOf(const std::string& path);

// Whether a read opens what a link at the path points to.
enum class Links { kFollow, kRefuse };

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
