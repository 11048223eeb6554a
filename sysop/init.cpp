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
#include "files/file_io.h"
#include "files/replace_file.h"
#include "tools/starter_files.h"

namespace {

// The door refuses to start by a longer name.
constexpr std::size_t kModulePathLimit = 75;

struct Owner {
  uid_t uid = static_cast<uid_t>(-1);  // -1: leave as created
  gid_t gid = static_cast<gid_t>(-1);
  std::string name;
};

bool allDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "USER[:GROUP]", each a name or digits alone; the user's own group by default.
std::optional<Owner> ownerNamed(const std::string& text, std::string& error) {
  auto colon = text.find(':');
  std::string user = text.substr(0, colon);
  std::optional<std::string> groupName;
  if (colon != std::string::npos) groupName = text.substr(colon + 1);
  Owner owner;
  const passwd* pw = ::getpwnam(user.c_str());
  if (pw == nullptr && allDigits(user) && user.size() < 10) {
    pw = ::getpwuid(static_cast<uid_t>(std::stoul(user)));
  }
  if (pw == nullptr) {
    error = "--owner=" + text + ": there is no user " + user;
    return std::nullopt;
  }
  owner.uid = pw->pw_uid;
  owner.gid = pw->pw_gid;
  owner.name = pw->pw_name;
  if (groupName) {
    const struct group* gr = ::getgrnam(groupName->c_str());
    if (gr == nullptr && allDigits(*groupName) && groupName->size() < 10) {
      gr = ::getgrgid(static_cast<gid_t>(std::stoul(*groupName)));
    }
    if (gr == nullptr) {
      error = "--owner=" + text + ": there is no group " + *groupName;
      return std::nullopt;
    }
    owner.gid = gr->gr_gid;
    owner.name += std::string(":") + gr->gr_name;
  }
  return owner;
}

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
Made createFile(const std::string& path, std::string_view bytes, const Owner& owner,
                std::string& error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return Made::kKept;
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
  files::WriteResult staged = files::stageFile(path + ".XXXXXX", 0, giveOwner, [bytes](int fd) {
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
  if (::link(staged.temporary.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) {
      made = Made::kKept;
    } else {
      error = path + " cannot be made: " + errorText(errno);
      made = Made::kFailed;
    }
  }
  ::unlink(staged.temporary.c_str());
  if (made == Made::kCreated) files::syncDirectoryOf(path);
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

}  // namespace

int initModule(const std::string& modulePath, const std::optional<std::string>& ownerText,
               const InitReport& report) {
  if (modulePath.empty() || modulePath.back() == '/') {
    report.fail("init: --module=" + modulePath +
                " names a directory; give the module's name in it (.../WALL)");
    return 2;
  }
  Owner owner;
  if (ownerText) {
    std::string error;
    std::optional<Owner> named = ownerNamed(*ownerText, error);
    if (!named) {
      report.fail("init: " + error);
      return 2;
    }
    owner = *named;
    if (::geteuid() != 0 && owner.uid != ::geteuid()) {
      report.fail("init: --owner=" + *ownerText + " needs root; nothing is made");
      return 1;
    }
  }
  board::ModuleFiles names = board::moduleFilesOf(modulePath);
  std::string dir = names.directory;
  struct stat dirStat {};
  bool dirThere = ::stat(dir.c_str(), &dirStat) == 0 && S_ISDIR(dirStat.st_mode);
  if (!ownerText && ::geteuid() == 0 && dirThere) {
    // As the files the door and the tool create anew there do.
    owner.uid = dirStat.st_uid;
    owner.gid = dirStat.st_gid;
    owner.name =
        "the directory's owner " + std::to_string(owner.uid) + ":" + std::to_string(owner.gid);
  }

  std::vector<std::string> made;
  std::string error;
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

  struct File {
    std::string path;
    std::string_view bytes;
    const char* what;
  };
  std::string door = doorProgram();
  const File files[] = {
      {names.templates, starterTemplates(), "the demo board's templates"},
      {names.wall, {}, "an empty wall: the first visit writes its starter line"},
      {names.settings, starterSettings(), "the settings, every one commented out"},
  };
  int status = 0;
  for (const auto& file : files) {
    switch (createFile(file.path, file.bytes, owner, error)) {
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
  if (::lstat(doorPath.c_str(), &st) == 0) {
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
      copied = createFile(doorPath, program.bytes, owner, error);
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
  } else if (::symlink(door.c_str(), modulePath.c_str()) != 0) {
    report.fail("init: the link " + modulePath + " cannot be made: " + errorText(errno));
    status = 1;
  } else {
    report.say("Created " + modulePath + ": the door, a link to " + door);
    // The link is the board's user's like the files beside it; where it
    // cannot be, it stays, and the sysop is told which and why.
    if (owner.uid != static_cast<uid_t>(-1) &&
        ::lchown(modulePath.c_str(), owner.uid, owner.gid) != 0) {
      report.fail("init: the link " + modulePath + " cannot be given to " + owner.name + ": " +
                  errorText(errno));
      status = 1;
    }
  }
#endif

  if (::stat(dir.c_str(), &dirStat) == 0) {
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
      ::realpath(dir.c_str(), resolved) != nullptr
          ? std::string(resolved) + "/" + modulePath.substr(modulePath.rfind('/') + 1)
          : modulePath;
  if (absolute.size() > kModulePathLimit) {
    report.fail("init: warning: " + absolute +
                " is longer than 75 characters: start the door "
                "from its directory by a shorter name (./WALL)");
  }
  return status;
}
