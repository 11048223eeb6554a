// Who a program started as root works as on a board. Sysops start the door
// and the tool as root, on boards whose directories are the board's own
// user's. Root acting by path in a directory another user can change can be
// steered by that user anywhere (a link, a swapped directory, a settings file
// that names root's files), and no check by path closes that. So a program
// started as root takes the board's owner first (the owner of the board's
// directory, or the user the sysop names), checks that nobody else can change
// the path to the board, and becomes that owner, groups and all, before it
// opens any file of the board. From then on every file is made by its owner,
// and the board's user can make the program do nothing it could not do
// itself. A board root owns is worked on as root. Not root (and on Windows):
// nothing is checked or changed.
#pragma once

#include <sys/types.h>
#include <unistd.h>  // uid_t and gid_t on every system

#include <optional>
#include <string>
#include <vector>

namespace files {

struct Identity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;  // the user's name (":group" added where one was named); or the uid
};

// "USER[:GROUP]", each a name or digits alone; the user's own group by default.
// Empty, with error set ("there is no user ..."), for one that is not there.
std::optional<Identity> identityNamed(const std::string& text, std::string& error);

// The path to a directory walked from the root, one name at a time, without
// following a link anywhere but where the walk reads it itself.
struct DirectoryWalk {
  std::string error;  // why the walk stopped short of the path's existing part
  // The deepest directory of the path that exists (the directory itself when
  // there), open, and its path as walked; missing holds the names below it
  // that do not exist yet. The walk owns the descriptor.
  int fd = -1;
  std::string reached;
  std::vector<std::string> missing;
  uid_t reachedOwner = 0;
  gid_t reachedGroup = 0;
  // Every directory whose entries decide where the path leads, with the owner
  // of each link read on the way in a sticky directory.
  struct Step {
    std::string path;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    bool link;
  };
  std::vector<Step> steps;

  DirectoryWalk() = default;
  DirectoryWalk(DirectoryWalk&& other) noexcept;
  DirectoryWalk& operator=(DirectoryWalk&&) = delete;
  DirectoryWalk(const DirectoryWalk&) = delete;
  ~DirectoryWalk();
  bool ok() const { return error.empty(); }
};

DirectoryWalk walkDirectory(const std::string& path);

// The first directory of the walk that a user other than root and owner could
// change (one of theirs, or one they may write that is not sticky, or a link
// of theirs in a sticky one), said for the sysop; empty when there is none.
std::string untrustedStep(const DirectoryWalk& walk, uid_t owner);

// The board's owner by the walk: named, else the owner of the deepest
// directory reached, with that user's own group (the directory's where the
// user is not in the user database).
Identity boardOwnerOf(const DirectoryWalk& walk, const std::optional<Identity>& named);

// Why root must not work on the board the walk reached for owner, for the
// sysop ("refusing to work as root on ..."); empty when it may.
std::string refusalFor(const DirectoryWalk& walk, const Identity& owner);

// What becomeBoardOwner did.
struct OwnerSwitch {
  std::string error;  // why the program must not go on; empty when it may
  bool switched = false;
  Identity owner;  // who it works as now, when switched
  bool ok() const { return error.empty(); }
};

// As root: the board's owner (named, else the owner of directory, or of the
// deepest directory of its path that is there) taken on (setgroups,
// setresgid, setresuid) once the path to directory is known to be changeable
// by nobody but root and that owner. Refused (nothing changed) for a path
// someone else may change. Not root: nothing done.
OwnerSwitch becomeBoardOwner(const std::string& directory, const std::optional<Identity>& named);

// Becomes who (its groups from the user database, or its group alone); as
// becomeBoardOwner does once it has checked the path. False, with error set,
// when any step failed: the caller must then stop.
bool becomeUser(const Identity& who, std::string& error);

}  // namespace files
