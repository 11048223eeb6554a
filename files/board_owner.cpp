#include "files/board_owner.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <tuple>
#include <utility>

#include "files/file_io.h"

namespace files {

namespace {

// At most nine digits pass, so the largest value, 999999999, fits 32 bits and std::stoul cannot
// throw on what gets through.
bool allDigits(const std::string& text) {
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// A name is looked up before a number is tried, so a user literally called "1000" wins over uid
// 1000. Without a colon, find gives npos and substr takes the whole text as the user.
std::optional<Identity> identityNamed(const std::string& text, std::string& error) {
  auto colon = text.find(':');
  std::string user = text.substr(0, colon);
  Identity who;
  const passwd* pw = ::getpwnam(user.c_str());
  if (pw == nullptr && allDigits(user)) pw = ::getpwuid(static_cast<uid_t>(std::stoul(user)));
  if (pw == nullptr) {
    error = "there is no user " + user;
    return std::nullopt;
  }
  who.uid = pw->pw_uid;
  who.gid = pw->pw_gid;
  who.name = pw->pw_name;
  if (colon != std::string::npos) {
    std::string groupName = text.substr(colon + 1);
    const struct group* gr = ::getgrnam(groupName.c_str());
    if (gr == nullptr && allDigits(groupName)) {
      gr = ::getgrgid(static_cast<gid_t>(std::stoul(groupName)));
    }
    if (gr == nullptr) {
      error = "there is no group " + groupName;
      return std::nullopt;
    }
    // The named group replaces the user's own one set above.
    who.gid = gr->gr_gid;
    who.name += std::string(":") + gr->gr_name;
  }
  return who;
}

// The source's descriptor becomes -1, so its destructor does not close the one now owned here.
DirectoryWalk::DirectoryWalk(DirectoryWalk&& other) noexcept
    : error(std::move(other.error)),
      fd(std::exchange(other.fd, -1)),
      reached(std::move(other.reached)),
      missing(std::move(other.missing)),
      reachedOwner(other.reachedOwner),
      reachedGroup(other.reachedGroup),
      steps(std::move(other.steps)) {}

DirectoryWalk::~DirectoryWalk() {
  if (fd >= 0) ::close(fd);
}

#ifndef _WIN32

namespace {

// Opened only to walk on from and to look at: no right to read the directory
// is needed where the system has O_PATH.
#ifdef O_PATH
constexpr int kWalkOpen = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kWalkOpen = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif
// As many links as the kernel follows in one path.
constexpr int kLinkLimit = 40;

std::string userName(uid_t uid) {
  const passwd* pw = ::getpwuid(uid);
  return pw != nullptr && pw->pw_name != nullptr ? pw->pw_name : "uid " + std::to_string(uid);
}

// Empty names are dropped, so "/srv//wall/" gives "srv" and "wall", while "." and ".." are kept
// for the walk. With front set, the parts go ahead of the names still waiting, in their own order,
// as a link's target must.
void splitInto(const std::string& path, std::deque<std::string>& names, bool front) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  if (front) {
    names.insert(names.begin(), parts.begin(), parts.end());
  } else {
    names.insert(names.end(), parts.begin(), parts.end());
  }
}

std::string joined(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// Whether a user besides root and owner is in group gid, by the user
// database: a listed member, or a user whose own group it is.
bool groupHasOthers(gid_t gid, uid_t owner) {
  auto other = [owner](uid_t uid) { return uid != 0 && uid != owner; };
  if (const struct group* gr = ::getgrgid(gid); gr != nullptr && gr->gr_mem != nullptr) {
    // The names are copied out first, because the lookups below may reuse the storage the group
    // entry points into.
    std::vector<std::string> members;
    for (char** m = gr->gr_mem; *m != nullptr; ++m) members.emplace_back(*m);
    for (const auto& member : members) {
      const passwd* pw = ::getpwnam(member.c_str());
      // A listed member without a user entry counts as another user, since nothing shows it to be
      // root or the owner.
      if (pw == nullptr || other(pw->pw_uid)) return true;
    }
  }
  bool found = false;
  ::setpwent();
  // A group entry's member list usually omits users who have the group as their own, so the whole
  // user database is searched for them.
  while (const passwd* pw = ::getpwent()) {
    if (pw->pw_gid == gid && other(pw->pw_uid)) {
      found = true;
      break;
    }
  }
  ::endpwent();
  return found;
}

}  // namespace

// Throughout the loop walk.fd is open on walk.reached, above holds the open parents, and names
// holds what is left to resolve. For "/srv/wall/data" where only "/srv" exists, reached ends as
// "/srv" and missing as "wall", "data".
DirectoryWalk walkDirectory(const std::string& path) {
  DirectoryWalk walk;
  std::deque<std::string> names;
  if (!isAbsolutePath(path)) {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
      walk.error = describe("The working directory", ".", errno);
      return walk;
    }
    splitInto(cwd, names, false);
  }
  splitInto(path, names, false);

  // The directories above the one the walk is in, for "..".
  std::vector<std::pair<int, std::string>> above;
  auto closeAbove = [&above] {
    for (auto& [fd, name] : above) ::close(fd);
    above.clear();
  };
  struct stat st {};
  // Used for the start and again for a link with an absolute target, which drops all the parents
  // held so far.
  auto fromRoot = [&]() {
    if (walk.fd >= 0) ::close(walk.fd);
    closeAbove();
    walk.fd = ::open("/", kWalkOpen);
    walk.reached = "/";
    if (walk.fd < 0 || ::fstat(walk.fd, &st) != 0) {
      walk.error = describe("The root directory", "/", errno);
      return false;
    }
    walk.steps.push_back({"/", st.st_uid, st.st_gid, st.st_mode, false});
    return true;
  };
  if (!fromRoot()) return walk;
  mode_t hereMode = st.st_mode;
  int links = 0;
  while (!names.empty()) {
    std::string name = names.front();
    names.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      // At the root there is no parent and ".." stays put, as in the kernel. Elsewhere the
      // descriptor already held for the parent is taken back, so a directory moved meanwhile does
      // not change where ".." leads.
      if (!above.empty()) {
        ::close(walk.fd);
        std::tie(walk.fd, walk.reached) = above.back();
        above.pop_back();
        if (::fstat(walk.fd, &st) == 0) hereMode = st.st_mode;
      }
      continue;
    }
    std::string here = joined(walk.reached, name);
    if (::fstatat(walk.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) {
        walk.error = describe("The directory", here, errno);
        return walk;
      }
      walk.missing.push_back(name);
      for (const auto& rest : names) {
        // What ".." would lead back from does not exist yet, so the path is refused rather than
        // shortened by its text.
        if (rest == "..") {
          walk.error = here + " is not there, and a name after it is \"..\"";
          return walk;
        }
        if (rest != ".") walk.missing.push_back(rest);
      }
      break;
    }
    if (S_ISLNK(st.st_mode)) {
      // The fortieth link is still followed; the next one ends the walk, which also stops links
      // that form a loop.
      if (++links > kLinkLimit) {
        walk.error = describe("The directory", here, ELOOP);
        return walk;
      }
      // In a sticky directory the link's owner may replace it.
      if ((hereMode & S_ISVTX) != 0) walk.steps.push_back({here, st.st_uid, st.st_gid, 0, true});
      char target[PATH_MAX];
      ssize_t n = ::readlinkat(walk.fd, name.c_str(), target, sizeof target - 1);
      if (n <= 0) {
        walk.error = describe("The link", here, n < 0 ? errno : ENOENT);
        return walk;
      }
      // readlinkat adds no terminator, which is why one byte of the buffer was held back.
      target[n] = '\0';
      // A relative target goes on from walk.fd, the directory holding the link: "data/wall"
      // followed by a remaining "x" leaves "data", "wall", "x".
      splitInto(target, names, true);
      if (target[0] == '/') {
        if (!fromRoot()) return walk;
        hereMode = st.st_mode;
      }
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      walk.error = here + " is not a directory";
      return walk;
    }
    // The name may have changed since fstatat. O_NOFOLLOW and O_DIRECTORY make the open fail if it
    // is now a link or a file, and the step below records the owner and mode of the directory
    // actually opened.
    int next = ::openat(walk.fd, name.c_str(), kWalkOpen);
    if (next < 0 || ::fstat(next, &st) != 0) {
      // The message is made before the close, which could overwrite errno.
      walk.error = describe("The directory", here, errno);
      if (next >= 0) ::close(next);
      return walk;
    }
    above.emplace_back(walk.fd, walk.reached);
    walk.fd = next;
    walk.reached = here;
    hereMode = st.st_mode;
    walk.steps.push_back({here, st.st_uid, st.st_gid, st.st_mode, false});
  }
  closeAbove();
  if (::fstat(walk.fd, &st) == 0) {
    walk.reachedOwner = st.st_uid;
    walk.reachedGroup = st.st_gid;
  }
  return walk;
}

std::string untrustedStep(const DirectoryWalk& walk, uid_t owner) {
  auto trusted = [owner](uid_t uid) { return uid == 0 || uid == owner; };
  for (const auto& step : walk.steps) {
    if (step.link) {
      if (!trusted(step.uid)) {
        return step.path + " is a link of " + userName(step.uid) +
               ", in a directory where anyone may put one";
      }
      // A link's step carries mode 0, so only its owner is judged.
      continue;
    }
    if (!trusted(step.uid)) return step.path + " belongs to " + userName(step.uid);
    // In a sticky directory, users can rename or remove only their own entries, so /tmp with mode
    // 1777 and owned by root passes; what lies below it is judged by its own step.
    if ((step.mode & S_ISVTX) != 0) continue;
    if ((step.mode & S_IWOTH) != 0) return step.path + " may be written by every user";
    // Group write alone is no refusal: a 0775 directory passes when its group holds nobody but
    // root and the owner.
    if ((step.mode & S_IWGRP) != 0 && groupHasOthers(step.gid, owner)) {
      const struct group* gr = ::getgrgid(step.gid);
      std::string group = gr != nullptr && gr->gr_name != nullptr ? std::string(gr->gr_name)
                                                                  : std::to_string(step.gid);
      return step.path + " may be written by the group " + group + ", which has other users";
    }
  }
  return {};
}

bool becomeUser(const Identity& who, std::string& error) {
  // This one group is used when the uid has no entry in the user database.
  std::vector<gid_t> groups{who.gid};
  if (const passwd* pw = ::getpwuid(who.uid); pw != nullptr && pw->pw_name != nullptr) {
    std::string name = pw->pw_name;
    int count = 64;
    groups.assign(static_cast<std::size_t>(count), 0);
    // Too few places: -1, and count says how many are needed.
    if (::getgrouplist(name.c_str(), who.gid, groups.data(), &count) < 0) {
      groups.assign(static_cast<std::size_t>(count), 0);
      // Should the second try fail as well, count 0 empties the list and the group of who stands
      // alone.
      if (::getgrouplist(name.c_str(), who.gid, groups.data(), &count) < 0) count = 0;
    }
    groups.resize(static_cast<std::size_t>(count));
    if (groups.empty()) groups = {who.gid};
  }
  auto failed = [&error, &who](const char* step) {
    error = std::string(step) + " for " + who.name + " failed: " + std::strerror(errno);
    return false;
  };
  // The user id goes last, because setting the groups and the group id needs root's rights. Real,
  // effective and saved ids are all set, so none is left to switch back with.
  if (::setgroups(groups.size(), groups.data()) != 0) return failed("setgroups");
  if (::setresgid(who.gid, who.gid, who.gid) != 0) return failed("setresgid");
  if (::setresuid(who.uid, who.uid, who.uid) != 0) return failed("setresuid");
  uid_t ruid = 0, euid = 0, suid = 0;
  gid_t rgid = 0, egid = 0, sgid = 0;
  // The ids are read back, and for a user other than root an attempt to regain root has to fail;
  // if it succeeds, the switch is reported as not holding.
  if (::getresuid(&ruid, &euid, &suid) != 0 || ::getresgid(&rgid, &egid, &sgid) != 0 ||
      ruid != who.uid || euid != who.uid || suid != who.uid || rgid != who.gid || egid != who.gid ||
      sgid != who.gid || (who.uid != 0 && ::setuid(0) == 0)) {
    error = "the switch to " + who.name + " did not hold";
    return false;
  }
  return true;
}

// A named identity is taken whole, group included, whatever the directory's owner is.
Identity boardOwnerOf(const DirectoryWalk& walk, const std::optional<Identity>& named) {
  if (named) return *named;
  Identity owner;
  owner.uid = walk.reachedOwner;
  const passwd* pw = ::getpwuid(owner.uid);
  owner.gid = pw != nullptr ? pw->pw_gid : walk.reachedGroup;
  owner.name = userName(owner.uid);
  return owner;
}

std::string refusalFor(const DirectoryWalk& walk, const Identity& owner) {
  std::string step = untrustedStep(walk, owner.uid);
  if (step.empty()) return {};
  return "refusing to work as root on " + walk.reached + ": " + step +
         " (only root and the board's owner, " + (owner.uid == 0 ? "root" : owner.name) +
         ", may be able to change the way to a board)";
}

// The walk's error is looked at before its owner, as reachedOwner is filled in only at the end of
// a complete walk. A board owned by root has its path checked too, and then returns without a
// switch.
OwnerSwitch becomeBoardOwner(const std::string& directory, const std::optional<Identity>& named) {
  OwnerSwitch result;
  if (::geteuid() != 0) return result;
  DirectoryWalk walk = walkDirectory(directory);
  if (!walk.ok()) {
    result.error = walk.error;
    return result;
  }
  Identity owner = boardOwnerOf(walk, named);
  result.error = refusalFor(walk, owner);
  if (!result.error.empty()) return result;
  if (owner.uid == 0) return result;
  if (!becomeUser(owner, result.error)) return result;
  result.switched = true;
  result.owner = owner;
  return result;
}

#else

// Windows has no root to give up: the programs run as whoever starts them.
DirectoryWalk walkDirectory(const std::string& path) {
  // No descriptor is opened and no steps are recorded; the path is handed back as given.
  DirectoryWalk walk;
  walk.reached = path;
  return walk;
}

std::string untrustedStep(const DirectoryWalk&, uid_t) {
  return {};
}

Identity boardOwnerOf(const DirectoryWalk&, const std::optional<Identity>& named) {
  return named.value_or(Identity{});
}

std::string refusalFor(const DirectoryWalk&, const Identity&) {
  return {};
}

bool becomeUser(const Identity&, std::string&) {
  return true;
}

// The default result has no error and switched false, the same answer a caller who is not root
// gets on other systems.
OwnerSwitch becomeBoardOwner(const std::string&, const std::optional<Identity>&) {
  return {};
}

#endif

}  // namespace files
