// The few file operations every writer of the system shares: the wall's save,
// the exports, the network's packets. Each of them writes a file whole under a
// fresh name and renames it into place; these are the steps they have in
// common.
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

}  // namespace files
