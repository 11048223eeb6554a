// Written against the wall module's own lock and save (wall_sync.h): the
// tool's changes meet a caller's under the same sidecar lock, and each is
// saved through the same atomic rename.
#include "sysop/wall_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "wall/wall_sync.h"

namespace {

// Reads at most limit bytes of a regular file: without following a link,
// without blocking on a FIFO. errno tells why when it fails.
bool readRegularFile(const std::string& path, std::size_t limit, std::string& bytes,
                     std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
    ::close(fd);
    return false;
  }
  bytes.clear();
  char buffer[4096];
  while (bytes.size() < limit) {
    ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace

WallRead readWallFile(const std::string& modulePath) {
  WallRead read;
  std::string bytes;
  std::string path = modulePath + ".DAT";
  if (!readRegularFile(path, kMaxWallEntries * sizeof(WallEntry), bytes, read.error)) {
    if (errno == ENOENT) {
      read.ok = true;
      read.error.clear();
    }
    return read;
  }
  read.ok = read.exists = true;
  for (std::size_t at = 0; at + sizeof(WallEntry) <= bytes.size(); at += sizeof(WallEntry)) {
    WallEntry entry;
    std::memcpy(&entry, bytes.data() + at, sizeof entry);
    read.entries.push_back(entry);
  }
  return read;
}

TemplatesRead readTemplateFile(const std::string& modulePath) {
  TemplatesRead read;
  std::string bytes;
  if (!readRegularFile(modulePath + ".DEF", kMaxTemplates * sizeof(ColorTemplate), bytes,
                       read.error)) {
    return read;
  }
  read.ok = true;
  for (std::size_t at = 0; at + sizeof(ColorTemplate) <= bytes.size();
       at += sizeof(ColorTemplate)) {
    ColorTemplate t;
    std::memcpy(&t, bytes.data() + at, sizeof t);
    read.templates.push_back(t);
  }
  return read;
}

WallChange changeWallFile(const std::string& modulePath,
                          const std::function<bool(std::vector<WallEntry>&)>& change) {
  WallChange result;
  std::string name = modulePath + ".DAT";
  if (name.size() >= sizeof wallFileName) {
    result.error = name + ": the path is longer than the wall module takes";
    return result;
  }
  std::snprintf(wallFileName, sizeof wallFileName, "%s", name.c_str());

  WallEntry entries[kMaxWallEntries] = {};
  int16_t count = 0;
  bool reached = false;  // the change ran on the file's wall, not on this empty copy
  SaveResult saved = changeWall(entries, count, [&](WallEntry* wall, int16_t& n) {
    if (wall == entries) return false;  // the lock or the file could not be had
    reached = true;
    std::vector<WallEntry> now(wall, wall + n);
    if (!change(now)) return false;
    n = static_cast<int16_t>(now.size());
    std::copy(now.begin(), now.end(), wall);
    result.changed = true;
    return true;
  });
  if (!reached) {
    result.error =
        name + ": the wall could not be locked or read (another change under way, or no access)";
    return result;
  }
  if (!saved.ok) {
    result.error = name + ": " + saved.message + "; the wall is as it was";
    result.changed = false;
    return result;
  }
  result.ok = true;
  result.entries.assign(entries, entries + count);
  return result;
}
