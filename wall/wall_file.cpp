// Loading and saving the wall file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "wall/host/host.h"
#include "wall/record_file.h"
#include "wall/wall_entry.h"

char wallFileName[80] = "";

namespace {

const char kStarterText[] = "AAAAAAAACK! You brute! Knock before entering a ladies room!";
const char kStarterAuthor[] = "Screetching Witch";

// write(2) the whole buffer, riding out short writes and signals.
bool writeAll(int fd, const void* data, std::size_t size) {
  auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The directory part of a path, for the fsync that makes a rename durable.
std::string directoryOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::time_t entryTime(const WallEntry& entry) {
  uint32_t v = static_cast<uint32_t>(entry.time[0]) | static_cast<uint32_t>(entry.time[1]) << 8 |
               static_cast<uint32_t>(entry.time[2]) << 16 |
               static_cast<uint32_t>(entry.time[3]) << 24;
  return static_cast<std::time_t>(v);
}

void setEntryTime(WallEntry& entry, std::time_t when) {
  auto v = static_cast<uint32_t>(when);
  for (int i = 0; i < 4; ++i) entry.time[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t readDecimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10u + static_cast<uint32_t>(*p++ - '0');
  return negative ? 0u - value : value;
}

int16_t loadWall(std::FILE* wallFile, WallEntry entries[kMaxWallEntries]) {
  int16_t slot = 0;
  while (slot < kMaxWallEntries && readRecord(wallFile, &entries[slot], sizeof(WallEntry), slot)) {
    ++slot;
  }
  if (slot == 0) {
    WallEntry& starter = entries[0];
    std::memset(&starter, 0, sizeof starter);
    std::strcpy(starter.text, kStarterText);
    std::strcpy(starter.author, kStarterAuthor);
    setEntryTime(starter, std::time(nullptr));
    starter.templateIndex = 0;
    // A file of 1 to 111 stray bytes holds no record; the starter replaces
    // them, since behind them it would be read torn at the next visit.
    // Whether this write works does not matter: the wall shows the
    // starter either way, and an empty file gets it again next time.
    std::fflush(wallFile);
    if (::ftruncate(fileno(wallFile), 0) == 0) {
      std::fwrite(&starter, sizeof starter, 1, wallFile);
    }
    slot = 1;
  }
  std::fclose(wallFile);
  return slot;
}

SaveResult notSaved() {
  SaveResult result;
  result.ok = false;
  std::snprintf(result.message, sizeof result.message, "Could not create the grafitti wall file");
  return result;
}

SaveResult writeWallFile(const WallEntry entries[kMaxWallEntries], int16_t count) {
  SaveResult result;
  auto failWrite = [&result](int record) {
    result.ok = false;
    std::snprintf(result.message, sizeof result.message, "File IO error writing record '%d'",
                  record);
  };
  std::string target = wallFileName;
  // One fixed name beside the wall: every save holds the nodes' lock, so no
  // two saves share it, and a writer killed mid-save leaves nothing behind
  // that the next save does not take over.
  std::string temporary = target + ".TMP";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return notSaved();
  // The new file takes the permissions of the one it replaces, or the usual
  // ones for a file made anew.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) {
    ::fchmod(fd, old.st_mode & 07777);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }

  // The record not known to be on the disk when flushing or closing fails.
  int last = count > 0 ? count - 1 : 0;
  for (int16_t i = 0; i < count && result.ok; ++i) {
    if (!writeAll(fd, &entries[i], sizeof(WallEntry))) failWrite(i);
  }
  if (result.ok && ::fsync(fd) != 0) failWrite(last);
  if (::close(fd) != 0 && result.ok) failWrite(last);
  if (result.ok && ::rename(temporary.c_str(), target.c_str()) != 0) result = notSaved();
  if (!result.ok) {
    ::unlink(temporary.c_str());
    return result;
  }
  int dir = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return result;
}

void saveWall(const WallEntry entries[kMaxWallEntries], int16_t count) {
  SaveResult result = writeWallFile(entries, count);
  if (!result.ok) hostPrintf("%s", result.message);
}
