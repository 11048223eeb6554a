#include "board/wall_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "board/module_files.h"
#include "board/posters.h"
#include "board/record_file.h"
#include "files/file_io.h"
#include "files/replace_file.h"

namespace board {

namespace {

const char kStarterText[] = "AAAAAAAACK! You brute! Knock before entering a ladies room!";
const char kStarterAuthor[] = "Screetching Witch";
constexpr int kLockRetryMilliseconds = 10;

std::string quoted(const std::string& path) {
  return "'" + path + "'";
}

using files::describe;

WallStatus failed(std::string message, std::string detail) {
  WallStatus status;
  status.ok = false;
  status.message = std::move(message);
  status.detail = std::move(detail);
  return status;
}

// The caller's lines of a record that could not be read or written.
std::string readingError(int record) {
  char line[64];
  std::snprintf(line, sizeof line, "File IO error reading record '%d'", record);
  return line;
}

std::string writingError(int record) {
  char line[64];
  std::snprintf(line, sizeof line, "File IO error writing record '%d'", record);
  return line;
}

// The sidecar lock, held for as long as this object lives. Its file is
// created without following a link and must be a regular file. It is opened
// for reading only: flock needs no more, and a lock file that another user
// left behind (root, trying the door once) must not stop the board's user.
class WallLock {
 public:
  WallLock(const std::string& path, int waitMilliseconds) {
    files::RegularFile lock =
        files::openRegular(path, O_RDONLY | O_CREAT, files::Links::kRefuse, 0666);
    if (lock.fault == files::OpenFault::kNotRegular) {
      why_ = "The wall's lock " + quoted(path) + " is not a regular file";
      return;
    }
    if (lock.fd < 0) {
      why_ = describe("Could not open the wall's lock", path, lock.error);
      return;
    }
    fd_ = lock.fd;
    // flock with a deadline: try, sleep a little, try again. A caller waits
    // a few seconds at most for another node's save, which takes milliseconds.
    for (int waited = 0;; waited += kLockRetryMilliseconds) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        why_ = describe("Could not lock", path, errno);
        return;
      }
      if (waited >= waitMilliseconds) {
        why_ = "Another node held the wall's lock " + quoted(path) + " for " +
               std::to_string(waitMilliseconds) + " ms";
        return;
      }
      timespec pause{0, kLockRetryMilliseconds * 1000000L};
      ::nanosleep(&pause, nullptr);
    }
  }
  ~WallLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
  }
  WallLock(const WallLock&) = delete;
  WallLock& operator=(const WallLock&) = delete;
  bool held() const { return held_; }
  // Why the lock is not held.
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  std::string why_;
};

WallEntry starterEntry() {
  WallEntry starter{};
  std::strcpy(starter.text, kStarterText);
  std::strcpy(starter.author, kStarterAuthor);
  setEntryTime(starter, std::time(nullptr));
  starter.templateIndex = 0;
  return starter;
}

}  // namespace

bool isStarterEntry(const WallEntry& entry) {
  return std::strncmp(entry.text, kStarterText, sizeof entry.text) == 0 &&
         std::strncmp(entry.author, kStarterAuthor, sizeof entry.author) == 0;
}

OpenedWall WallFile::open(const std::string& modulePath) {
  OpenedWall opened;
  WallFile file;
  file.path_ = moduleFilesOf(modulePath).wall;
  file.realPath_ = file.path_;
  const std::string& path = file.path_;
  std::string cannotOpen = "Could not locate data file " + quoted(path);

  struct stat st {};
  int looked = ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
  if (looked == 0 && S_ISLNK(st.st_mode)) {
    // Resolved once: the target is the file from now on.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
      opened.status =
          failed(cannotOpen, describe("The wall file is a link to nothing:", path, errno));
      return opened;
    }
    file.realPath_ = real;
    ::free(real);
    file.linked_ = true;
  } else {
    // A missing wall is made empty, never through a link planted meanwhile.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    0666);
    if (fd >= 0) {
      int error = files::adoptNewFile(fd, path);
      ::close(fd);
      if (error != 0) {
        ::unlink(path.c_str());
        opened.status =
            failed(cannotOpen, describe("Could not give the new wall file its owner", path, error));
        return opened;
      }
    } else if (errno != EEXIST) {
      // Only a wall known not to be there is one that could not be made: one
      // out of reach (a directory that cannot be searched) may well be there.
      int error = errno;
      opened.status = failed(
          cannotOpen, looked == ENOENT ? describe("Could not create the wall file", path, error)
                                       : describe("Could not open the wall file", path,
                                                  looked != 0 ? looked : error));
      return opened;
    }
  }
  file.lockPath_ = wallLockPathOf(file.realPath_);
  file.posterPath_ = postersPathOf(file.realPath_);

  WallStatus check;
  int fd = file.openRecords(O_RDONLY, check, nullptr);
  if (fd < 0) {
    opened.status = check;
    return opened;
  }
  ::close(fd);
  // It must be one this process may also write, as the module's first open
  // of it for reading and appending asks.
  files::RegularFile writable = files::openRegular(file.realPath_, O_RDWR, files::Links::kRefuse);
  if (writable.fd < 0) {
    opened.status = failed(
        cannotOpen, writable.fault == files::OpenFault::kNotRegular
                        ? "The wall file " + quoted(file.realPath_) + " is not a regular file"
                        : describe("Could not open the wall file", file.realPath_, writable.error));
    return opened;
  }
  ::close(writable.fd);
  opened.wallFile = std::move(file);
  return opened;
}

int WallFile::openRecords(int flags, WallStatus& status, int* openError) const {
  std::string notAWall = "Data file " + quoted(path_) + " is not a wall file";
  files::RegularFile records = files::openRegular(realPath_, flags, files::Links::kRefuse);
  if (records.fault == files::OpenFault::kNotRegular) {
    status = failed(notAWall, "The wall file " + quoted(realPath_) + " is not a regular file");
    return -1;
  }
  if (records.fd < 0) {
    int error = records.error;
    if (openError != nullptr) *openError = error;
    status = error == ELOOP
                 ? failed(notAWall, describe("The wall file became a link:", realPath_, error))
                 : failed("Could not locate data file " + quoted(path_),
                          describe("Could not open the wall file", realPath_, error));
    return -1;
  }
  int fd = records.fd;
  const struct stat& st = records.st;
  // A file behind a link was not made by the wall: it must look like one.
  if (linked_ && st.st_size % static_cast<off_t>(sizeof(WallEntry)) != 0) {
    ::close(fd);
    status = failed(notAWall, "The wall file " + quoted(path_) + " links to " + quoted(realPath_) +
                                  ", which is not a file of whole records");
    return -1;
  }
  return fd;
}

WallStatus WallFile::load(Wall& wall) const {
  WallStatus status;
  int openError = 0;
  int fd = openRecords(O_RDONLY, status, &openError);
  if (fd < 0) {
    // A wall not there (yet, or deleted by the sysop) is an empty wall.
    if (openError == ENOENT) {
      wall.wallCount = 0;
      return WallStatus{};
    }
    return status;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    int error = errno;
    ::close(fd);
    return failed(readingError(0), describe("Could not read the wall file", realPath_, error));
  }
  Wall fresh;
  for (;;) {
    if (fresh.wallCount == kMaxWallEntries) break;
    RecordRead got = readRecord(file, &fresh.wallEntries[fresh.wallCount], sizeof(WallEntry));
    if (got == RecordRead::kEnd) break;
    if (got == RecordRead::kError) {
      int error = errno;
      std::fclose(file);
      return failed(readingError(fresh.wallCount),
                    describe("Could not read the wall file", realPath_, error));
    }
    ++fresh.wallCount;
  }
  std::fclose(file);
  wall = fresh;
  return status;
}

WallStatus WallFile::loadWall(Wall& wall) {
  WallStatus status = load(wall);
  if (!status.ok || wall.wallCount > 0) return status;
  WallEntry starter = starterEntry();
  WallStatus written = change(wall, [&starter](Wall& now) {
    // Another node may have written it, or a first line, while this one waited.
    if (now.wallCount > 0) return false;
    return appendEntry(now, starter);
  });
  if (!written.ok) {
    // Shown all the same; an empty file gets it again next time.
    wall = Wall{};
    appendEntry(wall, starter);
    status.detail = written.detail;
    return status;
  }
  status.changed = written.changed;
  return status;
}

WallStatus WallFile::change(Wall& wall, const std::function<bool(Wall&)>& change) {
  return this->change(wall, change, std::string(), {});
}

WallStatus WallFile::change(Wall& wall, const std::function<bool(Wall&)>& change,
                            const std::string& poster, const std::function<void()>& saved) {
  WallLock lock(lockPath_, lockWaitMilliseconds);
  if (!lock.held()) {
    // The wall as it is, if it can be seen; the change is not made.
    load(wall);
    return failed(kNotSavedMessage, lock.why());
  }
  Wall now;
  WallStatus status = load(now);
  if (!status.ok) return failed(kNotSavedMessage, status.detail);
  if (whileLocked) whileLocked();
  Wall changed = now;
  if (!change(changed)) {
    wall = now;
    return status;
  }
  status = write(changed);
  wall = status.ok ? changed : now;
  if (!status.ok) return status;
  if (saved) saved();
  status.detail = keepPosters(now, changed, poster);
  return status;
}

WallStatus WallFile::saveWall(const Wall& wall) {
  WallLock lock(lockPath_, lockWaitMilliseconds);
  if (!lock.held()) return failed(kNotSavedMessage, lock.why());
  if (whileLocked) whileLocked();
  Wall before;
  load(before);
  WallStatus status = write(wall);
  if (status.ok) status.detail = keepPosters(before, wall, std::string());
  return status;
}

std::vector<std::string> WallFile::postersOf(const Wall& wall, std::string* fault) const {
  PostersRead read = readPosters(posterPath_);
  if (fault != nullptr) *fault = read.fault;
  return board::postersOf(read.posters, wall.wallEntries, wall.wallCount);
}

std::string WallFile::keepPosters(const Wall& before, const Wall& saved,
                                  const std::string& poster) const {
  std::string name = posterName(poster);
  std::string notKept = "Who posted the wall's lines is not kept: ";
  PostersRead read = readPosters(posterPath_);
  if (!read.exists && name.empty()) return {};
  if (!read.fault.empty()) return notKept + read.fault;
  std::map<std::string, std::string> kept;
  for (int i = 0; i < saved.wallCount; ++i) {
    std::string key = posterKey(saved.wallEntries[i]);
    bool added = true;
    for (int j = 0; j < before.wallCount && added; ++j) {
      added = std::memcmp(&before.wallEntries[j], &saved.wallEntries[i], sizeof(WallEntry)) != 0;
    }
    if (added && !name.empty()) {
      kept[key] = name;
    } else if (auto it = read.posters.find(key); it != read.posters.end()) {
      kept[key] = it->second;
    }
  }
  if (read.exists && kept == read.posters) return {};

  // Written as the wall is: whole under a fresh name, flushed, renamed over
  // the old one (a rename replaces a name, never writes through a link). A
  // new one is made as the wall is, then given the wall file's mode.
  files::ReplaceRules rules;
  rules.freshMode = 0666;
  if (struct stat wallFile{}; ::stat(realPath_.c_str(), &wallFile) == 0) {
    rules.freshMode = wallFile.st_mode & 07777;
    rules.freshModeAsIs = true;
  }
  std::string text = formatPosters(kept);
  files::WriteResult result = files::replaceFile(
      posterPath_, [&text](int fd) { return files::writeAll(fd, text.data(), text.size()); },
      rules);
  if (result.step == files::WriteStep::kCreate) {
    return notKept + describe("could not create a temporary file in",
                              files::directoryOf(posterPath_), result.error);
  }
  if (!result.ok()) return notKept + describe("could not write", posterPath_, result.error);
  return {};
}

WallStatus WallFile::write(const Wall& wall) const {
  // The new file takes the owner and permissions of the file it replaces, or
  // the usual ones for a file made anew: a save by root must leave a wall the
  // board's user can still save. realPath_ is the file itself: a wall file
  // that is a link stays one, and its target is what is replaced.
  files::ReplaceRules rules;
  rules.freshMode = 0666;
  rules.beforeRename = beforeReplace;
  int failedRecord = 0;
  auto records = [&wall, &failedRecord](int fd) {
    for (int16_t i = 0; i < wall.wallCount; ++i) {
      failedRecord = i;
      if (!files::writeAll(fd, &wall.wallEntries[i], sizeof(WallEntry))) return false;
    }
    return true;
  };
  files::WriteResult result = files::replaceFile(realPath_, records, rules);
  // The record not known to be on the disk when flushing or closing fails.
  int last = wall.wallCount > 0 ? wall.wallCount - 1 : 0;
  switch (result.step) {
    case files::WriteStep::kDone:
      break;
    case files::WriteStep::kCreate:
      return failed(kNotSavedMessage, describe("Could not create a temporary file in",
                                               files::directoryOf(realPath_), result.error));
    case files::WriteStep::kOwner:
      return failed(kNotSavedMessage,
                    describe("Could not give the wall's owner to", result.temporary, result.error));
    case files::WriteStep::kWrite:
      return failed(writingError(failedRecord),
                    describe("Could not write the wall file", result.temporary, result.error));
    case files::WriteStep::kFlush:
      return failed(writingError(last),
                    describe("Could not write the wall file", result.temporary, result.error));
    case files::WriteStep::kCalledOff:
      return failed(kNotSavedMessage, "The save of " + quoted(realPath_) + " was called off");
    case files::WriteStep::kRefused:
    case files::WriteStep::kPlace:
      return failed(kNotSavedMessage,
                    describe("Could not replace the wall file", realPath_, result.error));
  }
  WallStatus status;
  status.changed = true;
  return status;
}

}  // namespace board
