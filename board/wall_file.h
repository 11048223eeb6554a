// The wall file and its one owner.
//
// WallFile is everything that touches <module>.DAT: the name, resolved once;
// the sidecar lock that keeps the nodes' changes apart; loading; changing the
// wall as the file holds it now and saving it whole. It calls no host service
// and prints nothing: every operation reports by its result, with the line a
// caller is shown and the text a log is given, and whoever called it decides
// what becomes of a failure. So the module and a sysop's tool share it, under
// the same lock and the same save.
//
// The file: whole 112-byte records back to back, oldest first, at most nine.
// A save writes a temporary file under a fresh name beside the file, flushes it
// to the disk and renames it over the file, so no reader ever sees a torn wall,
// not after a full disk nor a killed writer.
//
// Links: <module>.DAT may be a symbolic link to a wall kept elsewhere (one wall
// for several doors). The link is resolved when the file is opened; from then
// on the records are read from and replaced at the target, the link stays a
// link, and the lock sits beside the target, so every door on that wall shares
// it. A target that is not a regular file of whole records is refused and left
// as it is. No file is ever opened by following a link after that, nor created
// through one, and no open waits on a FIFO.
//
// Who posted each line is kept beside the records' file (see posters.h),
// rewritten under the lock with every save, so that it holds the lines the
// wall holds and no others.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/wall_entry.h"

namespace board {

// What an operation on the wall file came to.
struct WallStatus {
  bool ok = true;
  // The file was written (a change saved, the starter entry written).
  bool changed = false;
  // The one line for the caller when it failed, without a line end.
  std::string message;
  // For the log: what went wrong, the file's path and the system's error
  // text. Also set when something worth a log line failed without failing
  // the operation (the starter entry that could not be written).
  std::string detail;
};

struct OpenedWall;

class WallFile {
 public:
  // The wall of the module at modulePath: modulePath + ".DAT". A missing
  // file is created empty; a link is resolved (see above). The file must be
  // one the process may read and write.
  static OpenedWall open(const std::string& modulePath);

  // The wall file's name as the module names it, and the file that holds the
  // records (the same unless the name is a link).
  const std::string& path() const { return path_; }
  const std::string& realPath() const { return realPath_; }
  const std::string& lockPath() const { return lockPath_; }
  const std::string& posterPath() const { return posterPath_; }

  // Start-up: the wall's whole records, up to nine. A file that holds no
  // whole record gets the starter entry, written under the lock and only if
  // the file still holds none once the lock is held (so two first visits at
  // once write it once). A starter that cannot be written is shown all the
  // same: the result is ok, with the reason in detail.
  WallStatus loadWall(Wall& wall);

  // The wall as the file holds it now, as it is: no starter. Takes no lock:
  // a save replaces the file whole, so a reader sees the old wall or the new.
  WallStatus load(Wall& wall) const;

  // Under the lock: reads the file as it is now, applies change to it and,
  // when change returns true, saves the result. wall becomes the file's
  // wall, other nodes' lines included: the saved one, or when saving failed
  // the one the file still holds (wall stays as it was when the file cannot
  // be read at all).
  WallStatus change(Wall& wall, const std::function<bool(Wall&)>& change);
  // The same, for lines a caller adds: poster is kept as who posted the
  // entries the change adds, and saved runs once the wall is saved, with the
  // lock still held, for what must be counted in the same step. A poster that
  // cannot be kept fails nothing: the result is ok, with the reason in detail.
  WallStatus change(Wall& wall, const std::function<bool(Wall&)>& change, const std::string& poster,
                    const std::function<void()>& saved);

  // Who posted each of wall's entries, one name each ("" where none is kept),
  // read as the poster file is now; fault says why it could not be read.
  std::vector<std::string> postersOf(const Wall& wall, std::string* fault = nullptr) const;

  // Under the lock: rewrites the file whole from wall (a restore).
  WallStatus saveWall(const Wall& wall);

  // How long a change waits for another node's change to finish.
  int lockWaitMilliseconds = 3000;
  // Called with the lock held, between reading the file and writing it; lets
  // a test stop or kill a writer in the middle of a change.
  std::function<void()> whileLocked;
  // Called with the lock held once a save's temporary file is whole on the
  // disk, just before it replaces the wall file: whoever must record the
  // save with it (the network's history) does so here. false abandons the
  // save.
  std::function<bool(const std::string& temporary)> beforeReplace;

 private:
  WallFile() = default;
  // Opens the records' file without following a link or waiting; -1 with
  // status failed (and openError the open's errno, if it failed) when it
  // cannot be opened or is not a wall file.
  int openRecords(int flags, WallStatus& status, int* openError) const;
  // Writes wall whole; the caller holds the lock.
  WallStatus write(const Wall& wall) const;
  // After saved was written over before: the poster file keeps the entries
  // of saved alone, with poster for those before lacked. Empty when done (or
  // nothing was to do), else the fault for the log. The caller holds the lock.
  std::string keepPosters(const Wall& before, const Wall& saved, const std::string& poster) const;

  std::string path_;
  std::string realPath_;
  std::string lockPath_;
  std::string posterPath_;
  bool linked_ = false;
};

struct OpenedWall {
  // Empty when the wall file cannot be used; status says why.
  std::optional<WallFile> wallFile;
  WallStatus status;
};

// Whether entry is the line a new wall starts with.
bool isStarterEntry(const WallEntry& entry);

// The caller's lines of a save that did not happen.
inline constexpr char kNotSavedMessage[] = "Could not create the grafitti wall file";

}  // namespace board
