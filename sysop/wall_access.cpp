// Written against the wall file's one owner (board/wall_file.h): the tool's
// reads and changes go through the same name resolution, sidecar lock and
// atomic save as every visit's.
#include "sysop/wall_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "board/color_templates.h"
#include "board/module_files.h"
#include "board/wall_file.h"
#include "files/file_io.h"

namespace {

std::vector<board::WallEntry> entriesOf(const board::Wall& wall) {
  return std::vector<board::WallEntry>(wall.wallEntries, wall.wallEntries + wall.wallCount);
}

void fill(board::Wall& wall, const std::vector<board::WallEntry>& entries) {
  wall.wallCount = static_cast<int16_t>(entries.size());
  std::copy(entries.begin(), entries.end(), wall.wallEntries);
}

std::string faultOf(const board::WallStatus& status) {
  return status.detail.empty() ? status.message : status.detail;
}

// The wall's owner for this module; the fault when the file cannot be used.
std::optional<board::WallFile> openWall(const std::string& modulePath, std::string& error) {
  board::OpenedWall opened = board::WallFile::open(modulePath);
  if (!opened.wallFile) error = faultOf(opened.status);
  return std::move(opened.wallFile);
}

}  // namespace

WallRead readWallFile(const std::string& modulePath) {
  WallRead read;
  // Looking creates nothing: a wall that is not there yet is an empty one
  // (the door's first visit makes it).
  struct stat st {};
  if (::lstat(board::moduleFilesOf(modulePath).wall.c_str(), &st) != 0 && errno == ENOENT) {
    read.ok = true;
    return read;
  }
  std::optional<board::WallFile> file = openWall(modulePath, read.error);
  if (!file) return read;
  board::Wall wall;
  board::WallStatus status = file->load(wall);
  if (!status.ok) {
    read.error = faultOf(status);
    return read;
  }
  read.ok = read.exists = true;
  read.entries = entriesOf(wall);
  read.posters = file->postersOf(wall, &read.posterFault);
  return read;
}

std::string posterOf(const std::string& modulePath, const board::WallEntry& entry) {
  std::string error;
  std::optional<board::WallFile> file = openWall(modulePath, error);
  if (!file) return {};
  board::Wall one;
  one.wallEntries[0] = entry;
  one.wallCount = 1;
  return file->postersOf(one).front();
}

TemplatesRead readTemplates(const std::string& modulePath) {
  TemplatesRead read;
  std::string path = board::moduleFilesOf(modulePath).templates;
  board::TemplateFileRead file = board::readTemplateFile(path);
  switch (file.status) {
    case board::TemplateFileStatus::kRead:
      break;
    case board::TemplateFileStatus::kNotRegular:
      read.error = path + ": not a regular file";
      return read;
    case board::TemplateFileStatus::kCannotOpen:
    case board::TemplateFileStatus::kReadError:
      read.error = path + ": " + std::strerror(file.error);
      return read;
  }
  read.ok = true;
  const board::TemplateSet& set = file.templates;
  read.templates.assign(set.templateTable, set.templateTable + set.templateCount);
  return read;
}

WallChange changeWallFile(const std::string& modulePath,
                          const std::function<bool(std::vector<board::WallEntry>&)>& change) {
  WallChange result;
  std::optional<board::WallFile> file = openWall(modulePath, result.error);
  if (!file) return result;
  board::Wall wall;
  bool reached = false;  // the change ran on the file's wall under the lock
  board::WallStatus status = file->change(wall, [&](board::Wall& now) {
    reached = true;
    std::vector<board::WallEntry> entries = entriesOf(now);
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

WallChange replaceWallFile(const std::string& modulePath,
                           const std::vector<board::WallEntry>& entries) {
  WallChange result;
  std::optional<board::WallFile> file = openWall(modulePath, result.error);
  if (!file) return result;
  board::Wall wall;
  fill(wall, entries);
  board::WallStatus status = file->saveWall(wall);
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
  board::ModuleFiles names = board::moduleFilesOf(modulePath);
  const std::string &templates = names.templates, &wall = names.wall;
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
