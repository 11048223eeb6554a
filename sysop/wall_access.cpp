// Written against the wall file's one owner (wall/wall_file.h): the tool's
// reads and changes go through the same name resolution, sidecar lock and
// atomic save as every visit's.
#include "sysop/wall_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "board/wall_file.h"
#include "files/file_io.h"

namespace {

std::vector<WallEntry> entriesOf(const Wall& wall) {
  return std::vector<WallEntry>(wall.wallEntries, wall.wallEntries + wall.wallCount);
}

void fill(Wall& wall, const std::vector<WallEntry>& entries) {
  wall.wallCount = static_cast<int16_t>(entries.size());
  std::copy(entries.begin(), entries.end(), wall.wallEntries);
}

std::string faultOf(const WallStatus& status) {
  return status.detail.empty() ? status.message : status.detail;
}

// The wall's owner for this module; the fault when the file cannot be used.
std::optional<WallFile> openWall(const std::string& modulePath, std::string& error) {
  OpenedWall opened = WallFile::open(modulePath);
  if (!opened.wallFile) error = faultOf(opened.status);
  return std::move(opened.wallFile);
}

}  // namespace

WallRead readWallFile(const std::string& modulePath) {
  WallRead read;
  // Looking creates nothing: a wall that is not there yet is an empty one
  // (the door's first visit makes it).
  struct stat st {};
  if (::lstat((modulePath + ".DAT").c_str(), &st) != 0 && errno == ENOENT) {
    read.ok = true;
    return read;
  }
  std::optional<WallFile> file = openWall(modulePath, read.error);
  if (!file) return read;
  Wall wall;
  WallStatus status = file->load(wall);
  if (!status.ok) {
    read.error = faultOf(status);
    return read;
  }
  read.ok = read.exists = true;
  read.entries = entriesOf(wall);
  read.posters = file->postersOf(wall, &read.posterFault);
  return read;
}

std::string posterOf(const std::string& modulePath, const WallEntry& entry) {
  std::string error;
  std::optional<WallFile> file = openWall(modulePath, error);
  if (!file) return {};
  Wall one;
  one.wallEntries[0] = entry;
  one.wallCount = 1;
  return file->postersOf(one).front();
}

TemplatesRead readTemplateFile(const std::string& modulePath) {
  TemplatesRead read;
  std::string path = modulePath + ".DEF";
  // Past the records the host reads, the rest of a file is not looked at.
  files::FileRead file =
      files::readRegularFile(path, kMaxTemplates * sizeof(ColorTemplate), files::Links::kFollow);
  switch (file.status) {
    case files::ReadStatus::kRead:
    case files::ReadStatus::kTooLarge:
      break;
    case files::ReadStatus::kNotRegular:
      read.error = path + ": not a regular file";
      return read;
    case files::ReadStatus::kMissing:
    case files::ReadStatus::kError:
      read.error = path + ": " + std::strerror(file.error);
      return read;
  }
  const std::string& bytes = file.bytes;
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
  std::optional<WallFile> file = openWall(modulePath, result.error);
  if (!file) return result;
  Wall wall;
  bool reached = false;  // the change ran on the file's wall under the lock
  WallStatus status = file->change(wall, [&](Wall& now) {
    reached = true;
    std::vector<WallEntry> entries = entriesOf(now);
    if (!change(entries)) return false;
    fill(now, entries);
    return true;
  });
  if (!status.ok) {
    result.error = faultOf(status) + (reached ? "; the wall is as it was" : "");
    return result;
  }
  result.ok = true;
  result.changed = status.changed;
  result.entries = entriesOf(wall);
  return result;
}

WallChange replaceWallFile(const std::string& modulePath, const std::vector<WallEntry>& entries) {
  WallChange result;
  std::optional<WallFile> file = openWall(modulePath, result.error);
  if (!file) return result;
  Wall wall;
  fill(wall, entries);
  WallStatus status = file->saveWall(wall);
  if (!status.ok) {
    result.error = faultOf(status) + "; the wall is as it was";
    return result;
  }
  result.ok = result.changed = true;
  result.entries = entries;
  return result;
}

std::string missingModuleFiles(const std::string& modulePath) {
  // The template file may be a link (it is read through one); the wall file
  // is looked at as the door opens it, the link itself.
  std::string templates = modulePath + ".DEF", wall = modulePath + ".DAT";
  struct stat st {};
  bool noTemplates = ::stat(templates.c_str(), &st) != 0 && errno == ENOENT;
  bool noWall = ::lstat(wall.c_str(), &st) != 0 && errno == ENOENT;
  if (noTemplates && noWall) {
    return templates + " and " + wall +
           " do not exist: there is no wall (a mistyped --module? init makes a new one)";
  }
  if (noTemplates) {
    return templates +
           " does not exist, and the door does not start without it (init writes the demo "
           "board's templates, coloredit others)";
  }
  if (noWall) return wall + " does not exist (init makes an empty wall)";
  return {};
}
