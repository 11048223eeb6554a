#include "sysop/init.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "board/module_files.h"
#include "files/board_owner.h"
#include "files/file_io.h"
#include "files/replace_file.h"
#include "tools/starter_files.h"

namespace {

// The door refuses to start by a longer name.
constexpr std::size_t kModulePathLimit = 75;
// The longest name a directory holds, on the systems boards run on.
constexpr std::size_t kNameLimit = 255;

struct Owner {
  uid_t uid = static_cast<uid_t>(-1);  // -1: leave as created
  gid_t gid = static_cast<gid_t>(-1);
  std::string name;
};

// Whether that user may create files in a directory like st (its own
// groups counted), as the door's saves and locks need.
bool mayWriteIn(const struct stat& st, uid_t uid, gid_t gid) {
  if (uid == 0) return true;
  if (st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
  bool inGroup = st.st_gid == gid;
  if (!inGroup) {
    if (const passwd* pw = ::getpwuid(uid)) {
      int count = 64;
      std::vector<gid_t> groups(static_cast<std::size_t>(count));
      if (::getgrouplist(pw->pw_name, gid, groups.data(), &count) >= 0) {
        groups.resize(static_cast<std::size_t>(count));
        inGroup = std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
      }
    }
  }
  return (st.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) != 0;
}

std::string errorText(int error) {
  return std::strerror(error);
}

// The directory and each missing parent; the ones made, outermost first.
bool makeDirectories(const std::string& dir, std::vector<std::string>& made, std::string& error) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = dir + " is not a directory";
    return false;
  }
  if (errno != ENOENT) {
    error = dir + ": " + errorText(errno);
    return false;
  }
  std::string parent = files::directoryOf(dir);
  if (parent != dir && !makeDirectories(parent, made, error)) return false;
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    error = "the directory " + dir + " cannot be made: " + errorText(errno);
    return false;
  }
  made.push_back(dir);
  return true;
}

enum class Made { kCreated, kKept, kFailed };

// A file with these bytes at path unless something is there: written whole
// under a fresh name beside it, then linked into place, which never replaces
// what another has put there meanwhile.
// at is where it is made (the name alone once init works in the directory
// itself), path how the sysop is told of it.
Made createFile(const std::string& path, const std::string& at, std::string_view bytes,
                const Owner& owner, std::string& error) {
  struct stat st {};
  if (::lstat(at.c_str(), &st) == 0) return Made::kKept;
  // Readable by the board's programs (0666 less the umask) and, where one is
  // named, the board's user's.
  auto giveOwner = [&owner](int fd) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) return errno;
    if (owner.uid != static_cast<uid_t>(-1) && ::fchown(fd, owner.uid, owner.gid) != 0)
      return errno;
    return 0;
  };
  files::WriteResult staged = files::stageFile(at + ".XXXXXX", 0, giveOwner, [bytes](int fd) {
    return files::writeAll(fd, bytes.data(), bytes.size());
  });
  if (staged.step == files::WriteStep::kCreate) {
    error = path + " cannot be made: " + errorText(staged.error);
    return Made::kFailed;
  }
  if (!staged.ok()) {
    error = path + " cannot be written: " + errorText(staged.error);
    return Made::kFailed;
  }
  Made made = Made::kCreated;
  if (::link(staged.temporary.c_str(), at.c_str()) != 0) {
    if (errno == EEXIST) {
      made = Made::kKept;
    } else {
      error = path + " cannot be made: " + errorText(errno);
      made = Made::kFailed;
    }
  }
  ::unlink(staged.temporary.c_str());
  if (made == Made::kCreated) files::syncDirectoryOf(at);
  return made;
}

// The door is a link to the program on POSIX systems. On Windows it is a
// copy named like the module, WALL.exe: a board starts a door by its .exe,
// and a symbolic link there needs the administrator's rights.
#ifdef _WIN32
constexpr const char* kDoorProgram = "\\wallmodule.exe";
constexpr const char* kDoorSuffix = ".exe";
// The largest door program init copies (the door is a few MiB).
constexpr std::size_t kDoorProgramLimit = 64u << 20;
#else
constexpr const char* kDoorProgram = "/wallmodule";
constexpr const char* kDoorSuffix = "";
#endif

// The wallmodule program beside this one (the package, `cmake --install` and
// the Windows .zip put both in one directory); empty when there is none.
std::string doorProgram() {
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  self[n] = '\0';
  std::string door = files::directoryOf(self) + kDoorProgram;
  struct stat st {};
  if (::stat(door.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) == 0) {
    return {};
  }
  return door;
}

#ifndef _WIN32

// The directory and its missing parents as root makes them: walked from the
// root without following a link where it did not read it itself, and refused
// where another user could change the way. A directory is made by root, as
// the owner's, only in one of root's on a way that is root's alone; below one
// of the owner's, or on a way the owner may change, the rest is made as the
// owner, whom root becomes for good (and for the files too). The
// process then works in the module's directory itself, by descriptor, so
// that no later change to the way there can lead its files elsewhere. owner
// is the one named, or taken from the deepest directory that is there.
// switched tells whether the process now is the owner.
bool makeDirectoriesAsRoot(const std::string& dir, const std::optional<files::Identity>& named,
                           Owner& owner, bool& switched, const InitReport& report,
                           std::string& error) {
  files::DirectoryWalk walk = files::walkDirectory(dir);
  if (!walk.ok()) {
    error = walk.error + "; nothing is made";
    return false;
  }
  const files::Identity who = files::boardOwnerOf(walk, named);
  if (std::string refusal = files::refusalFor(walk, who); !refusal.empty()) {
    error = refusal + "; nothing is made";
    return false;
  }
  if (who.uid != 0) owner = {who.uid, who.gid, who.name};
  // Root makes what is the owner's only where the whole way is root's alone;
  // elsewhere the owner's user makes it, with no more rights than its own.
  const bool rootsWay = files::untrustedStep(walk, 0).empty();
  int here = ::dup(walk.fd);
  uid_t hereOwner = walk.reachedOwner;
  std::string herePath = walk.reached;
  auto fail = [&](const std::string& why) {
    error = why;
    if (here >= 0) ::close(here);
    return false;
  };
  // Root becomes the owner once it stands in one of the owner's directories,
  // or at once on a way the owner may change.
  auto switchWhenDue = [&] {
    if (switched || who.uid == 0 || (hereOwner != who.uid && rootsWay)) return true;
    switched = files::becomeUser(who, error);
    return switched;
  };
  for (const auto& name : walk.missing) {
    std::string path = herePath == "/" ? "/" + name : herePath + "/" + name;
    if (!switchWhenDue()) return fail("init: " + error);
    if (::mkdirat(here, name.c_str(), 0755) != 0) {
      return fail("the directory " + path + " cannot be made: " + errorText(errno));
    }
    int made = ::openat(here, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (made < 0) return fail("the directory " + path + " cannot be opened: " + errorText(errno));
    ::close(here);
    here = made;
    herePath = path;
    // Made by root in a directory of root's, which nobody else may change:
    // given to the owner through its descriptor.
    if (!switched && who.uid != 0 && ::fchown(here, who.uid, who.gid) != 0) {
      return fail(path + " cannot be given to " + who.name + ": " + errorText(errno));
    }
    hereOwner = who.uid;
    report.say("Created the directory " + path);
  }
  if (!switchWhenDue()) return fail("init: " + error);
  if (::fchdir(here) != 0) return fail(herePath + " cannot be entered: " + errorText(errno));
  ::close(here);
  return true;
}

#endif

// The part of a path after its last directory.
std::string leafOf(const std::string& path) {
  auto slash = path.find_last_of(files::kPathSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int initModule(const std::string& modulePath, const std::optional<std::string>& ownerText,
               const InitReport& report) {
  if (modulePath.empty() || modulePath.back() == '/') {
    report.fail("init: --module=" + modulePath +
                " names a directory; give the module's name in it (.../WALL)");
    return 2;
  }
  Owner owner;
  std::optional<files::Identity> named;
  if (ownerText) {
    std::string error;
    named = files::identityNamed(*ownerText, error);
    if (!named) {
      report.fail("init: --owner=" + *ownerText + ": " + error);
      return 2;
    }
    owner = {named->uid, named->gid, named->name};
    if (::geteuid() != 0 && owner.uid != ::geteuid()) {
      report.fail("init: --owner=" + *ownerText + " needs root; nothing is made");
      return 1;
    }
  }
  board::ModuleFiles names = board::moduleFilesOf(modulePath);
  std::string dir = names.directory;
  // Every name init makes must fit in a directory, the fresh name its files
  // are written under too: said before anything is made.
  const std::string leaf = leafOf(modulePath);
  if (leaf.size() + std::strlen(".DEF.XXXXXX") > kNameLimit) {
    report.fail("init: the module's name " + leaf.substr(0, 40) + "... is longer than " +
                std::to_string(kNameLimit - std::strlen(".DEF.XXXXXX")) +
                " characters, more than a file name may have; nothing is made");
    return 1;
  }
  for (std::size_t start = 0; start < dir.size();) {
    std::size_t end = dir.find_first_of(files::kPathSeparators, start);
    if (end == std::string::npos) end = dir.size();
    if (end - start > kNameLimit) {
      report.fail("init: the directory name " + dir.substr(start, 40) + "... is longer than " +
                  std::to_string(kNameLimit) + " characters; nothing is made");
      return 1;
    }
    start = end + 1;
  }

  // Looked for before the process may have become a user who cannot see it.
  const std::string door = doorProgram();
  // Where the files are made: by their paths, or by their names alone once
  // the process works in the module's directory.
  bool inDirectory = false;
  std::string error;
#ifndef _WIN32
  // The sysop's working directory, taken up again once the files are made,
  // for whatever the tool does after init.
  int back = -1;
  if (::geteuid() == 0) {
    back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool switched = false;
    if (!makeDirectoriesAsRoot(dir, named, owner, switched, report, error)) {
      if (back >= 0) ::close(back);
      report.fail(error.rfind("init: ", 0) == 0 ? error : "init: " + error);
      return 1;
    }
    inDirectory = true;
    if (switched) owner = Owner{};  // what it makes now is the owner's already
  } else
#endif
  {
    std::vector<std::string> made;
    if (!makeDirectories(dir, made, error)) {
      report.fail("init: " + error + "; nothing is made");
      return 1;
    }
    for (const auto& d : made) {
      if (owner.uid != static_cast<uid_t>(-1) && ::chown(d.c_str(), owner.uid, owner.gid) != 0) {
        report.fail("init: " + d + " cannot be given to " + owner.name + ": " + errorText(errno));
        return 1;
      }
      report.say("Created the directory " + d);
    }
  }
  auto at = [inDirectory](const std::string& path) { return inDirectory ? leafOf(path) : path; };

  struct File {
    std::string path;
    std::string_view bytes;
    const char* what;
  };
  const File files[] = {
      {names.templates, starterTemplates(), "the demo board's templates"},
      {names.wall, {}, "an empty wall: the first visit writes its starter line"},
      {names.settings, starterSettings(), "the settings, every one commented out"},
  };
  int status = 0;
  for (const auto& file : files) {
    switch (createFile(file.path, at(file.path), file.bytes, owner, error)) {
      case Made::kCreated:
        report.say("Created " + file.path + ": " + file.what);
        break;
      case Made::kKept:
        report.say("Kept " + file.path + ": it is there already, and stays as it is");
        break;
      case Made::kFailed:
        report.fail("init: " + error);
        status = 1;
        break;
    }
  }
  // The door's own name is the module's: a link to the program (a copy on
  // Windows).
  const std::string doorPath = names.module + kDoorSuffix;
  struct stat st {};
  if (::lstat(at(doorPath).c_str(), &st) == 0) {
    report.say("Kept " + doorPath + ": it is there already, and stays as it is");
  } else if (door.empty()) {
    report.say(std::string("No ") + (kDoorProgram + 1) + " beside murivex: make " + doorPath +
               " the door program yourself (a link to wallmodule, or a copy)");
#ifdef _WIN32
  } else {
    files::FileRead program =
        files::readRegularFile(door, kDoorProgramLimit, files::Links::kFollow);
    Made copied = Made::kFailed;
    if (program.status != files::ReadStatus::kRead) {
      error = door + " cannot be read: " +
              errorText(program.status == files::ReadStatus::kTooLarge ? EFBIG : program.error);
    } else {
      copied = createFile(doorPath, at(doorPath), program.bytes, owner, error);
    }
    if (copied == Made::kCreated) {
      report.say("Created " + doorPath + ": the door, a copy of " + door);
    } else if (copied == Made::kKept) {
      report.say("Kept " + doorPath + ": it is there already, and stays as it is");
    } else {
      report.fail("init: " + error);
      status = 1;
    }
  }
#else
  } else if (::symlink(door.c_str(), at(modulePath).c_str()) != 0) {
    report.fail("init: the link " + modulePath + " cannot be made: " + errorText(errno));
    status = 1;
  } else {
    report.say("Created " + modulePath + ": the door, a link to " + door);
    // The link is the board's user's like the files beside it; where it
    // cannot be, it stays, and the sysop is told which and why.
    if (owner.uid != static_cast<uid_t>(-1) &&
        ::lchown(at(modulePath).c_str(), owner.uid, owner.gid) != 0) {
      report.fail("init: the link " + modulePath + " cannot be given to " + owner.name + ": " +
                  errorText(errno));
      status = 1;
    }
  }
#endif

  struct stat dirStat {};
  if (::stat(inDirectory ? "." : dir.c_str(), &dirStat) == 0) {
    uid_t uid = owner.uid != static_cast<uid_t>(-1) ? owner.uid : ::geteuid();
    gid_t gid = owner.gid != static_cast<gid_t>(-1) ? owner.gid : ::getegid();
    if (uid == 0) {
      report.fail(
          "init: warning: the files belong to root, and a door run as the board's user "
          "cannot change the wall: give --owner=USER");
    } else if (!mayWriteIn(dirStat, uid, gid)) {
      report.fail("init: warning: " + dir +
                  " is not writable by the board's user, and the door saves the wall there");
    }
  }
  char resolved[PATH_MAX];
  std::string absolute =
      ::realpath(inDirectory ? "." : dir.c_str(), resolved) != nullptr
          ? std::string(resolved) + "/" + modulePath.substr(modulePath.rfind('/') + 1)
          : modulePath;
#ifndef _WIN32
  if (back >= 0) {
    (void)::fchdir(back);
    ::close(back);
  }
#endif
  if (absolute.size() > kModulePathLimit) {
    report.fail("init: warning: " + absolute +
                " is longer than 75 characters: start the door "
                "from its directory by a shorter name (./WALL)");
  }
  return status;
}
