// Writing a whole file so that a reader never sees it torn, by the one
// replace of files/replace_file.h: the bytes go to a new file under a fresh
// name in the target's own directory, created with O_EXCL (so a file or link
// planted under that name is never written through), flushed to disk, and
// renamed over the target (which replaces a link at the target rather than
// following it). The new file keeps the owner,
// group and mode of the regular file it replaces (see files/file_io.h). A
// target that is there and is neither a regular file nor a link (a device, a
// FIFO, a directory, a socket) is refused and left as it is.
#pragma once

#include <string>

namespace exports {

// Empty when the file is in place; else one line naming the fault (the
// system's error text). A failure leaves the previous file whole and no
// temporary file behind.
std::string writeFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace exports
