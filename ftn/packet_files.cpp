/*
 * Puts finished packets into a directory under fresh names, reads files back with a size limit,
 * and renames bad ones out of the way. deliverPacket stages the whole file under a temporary name
 * before giving it a .pkt name. Both it and setAside claim a name with link(), which fails with
 * EEXIST when the name is taken, so there is no gap between checking a name and using it. The
 * functions share no state; failures come back as text in error.
 */
#include "ftn/packet_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "files/file_io.h"
#include "files/replace_file.h"

namespace ftn {

std::string deliverPacket(const std::string& dir, const std::vector<uint8_t>& bytes,
                          std::string& error) {
  // Readable by the tosser whatever the umask, and the inbound's owner's.
  std::string pattern = dir + "/murivex-XXXXXX.tmp";
  auto owner = [&pattern](int fd) {
    ::fchmod(fd, 0644);
    return files::adoptNewFile(fd, pattern);
  };
  // The 4 is the length of ".tmp", the part of the pattern after the X's.
  files::WriteResult staged = files::stageFile(pattern, 4, owner, [&bytes](int fd) {
    return files::writeAll(fd, bytes.data(), bytes.size());
  });
  std::string temporary = staged.temporary;
  switch (staged.step) {
    case files::WriteStep::kDone:
      break;
    case files::WriteStep::kCreate:
      error = "'" + dir + "' cannot be written: " + std::strerror(staged.error);
      return {};
    case files::WriteStep::kOwner:
      error =
          "'" + temporary + "' cannot be given the inbound's owner: " + std::strerror(staged.error);
      return {};
    default:
      error = "'" + temporary + "' cannot be written: " + std::strerror(staged.error);
      return {};
  }
  // The packet's own name is one no file has: a link never replaces one.
  std::random_device seed;
  // Random names only make clashes rare; link() decides whether one is free. A pick of 0x1a2b
  // gives "00001a2b.pkt", 12 characters and a NUL, within the 16 of name.
  std::mt19937 pick(seed());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "%08x.pkt", static_cast<unsigned>(pick()));
    std::string target = dir + "/" + name;
    if (::link(temporary.c_str(), target.c_str()) == 0) {
      ::unlink(temporary.c_str());
      files::syncDirectoryOf(target);
      return name;
    }
    // Only a taken name is worth another try. errno is saved because the unlink below may change
    // it.
    if (errno != EEXIST) {
      int saved = errno;
      ::unlink(temporary.c_str());
      error = "'" + target + "' cannot be made: " + std::strerror(saved);
      return {};
    }
  }
  ::unlink(temporary.c_str());
  error = "no free packet name in '" + dir + "'";
  return {};
}

bool readBoundedFile(const std::string& path, std::size_t limit, std::vector<uint8_t>& bytes,
                     bool& tooLarge, std::string& error) {
  bytes.clear();
  tooLarge = false;
  error.clear();
  files::FileRead read = files::readRegularFile(path, limit, files::Links::kRefuse);
  switch (read.status) {
    case files::ReadStatus::kRead:
      bytes.assign(read.bytes.begin(), read.bytes.end());
      return true;
    case files::ReadStatus::kMissing:
      // error stays empty here, which is how a caller tells an absent file from a failed read.
      return false;
    case files::ReadStatus::kNotRegular:
      error = "not a regular file";
      return false;
    case files::ReadStatus::kTooLarge:
      tooLarge = true;
      error = "larger than " + std::to_string(limit) + " bytes";
      return false;
    case files::ReadStatus::kError:
      break;
  }
  error = std::strerror(read.error);
  return false;
}

std::string setAside(const std::string& path, std::string& error) {
  for (int n = 0; n < 1000; ++n) {
    // For "a.pkt" the names tried are "a.pkt.bad", "a.pkt.1.bad" and so on to "a.pkt.999.bad".
    std::string target = n == 0 ? path + ".bad" : path + "." + std::to_string(n) + ".bad";
    // link() and then unlink(), since rename() would replace an existing target.
    if (::link(path.c_str(), target.c_str()) == 0) {
      ::unlink(path.c_str());
      files::syncDirectoryOf(target);
      return target;
    }
    if (errno != EEXIST) {
      error = std::strerror(errno);
      return {};
    }
  }
  error = "no free name to set it aside";
  return {};
}

}  // namespace ftn
