#include "ftn/outbound.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <vector>

#include "files/file_io.h"
#include "ftn/packet_files.h"

namespace ftn {

void (*afterPacketStored)() = nullptr;

namespace {

constexpr std::size_t kFlowFileLimit = 1024 * 1024;
constexpr int kStepMilliseconds = 20;
constexpr int kTosserWaitMilliseconds = 10000;
constexpr int kRounds = 50;
const char* const kFlavours[] = {"ilo", "clo", "dlo", "flo", "hlo"};
// What joins a resolved directory and a name: the system's own separator, as
// its real paths have it.
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

void pause(int milliseconds) {
  timespec t{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  ::nanosleep(&t, nullptr);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string readSmall(const std::string& path) {
  std::vector<uint8_t> bytes;
  bool tooLarge = false;
  std::string error;
  if (!readBoundedFile(path, 256, bytes, tooLarge, error)) return {};
  return std::string(bytes.begin(), bytes.end());
}

// The busy file of one reader. The lock is the name: whoever's file is at
// <base>.bsy holds the point's outbound. Ours is written whole under a
// temporary name and linked into place, so it is never seen empty; its
// content names the process and a token no other holder writes, and its
// device and inode tell it from a file another put there under the same name
// (a tosser's .bsy is not exclusive: it may truncate and rewrite ours, which
// keeps the inode, so both must still match).
//
// A busy file is taken away only by renaming it to a name of our own first:
// what was renamed is then looked at where nobody else touches it, and
// deleted only when it is ours (or stale, or a dead reader's); anything else
// is linked back under the busy name. A check by name and then an unlink
// would delete whatever another holder put there in between.
class BusyFile {
 public:
  explicit BusyFile(std::string path) : path_(std::move(path)) {
    std::random_device seed;
    char text[64];
    std::snprintf(token_, sizeof token_, "%08x%08x", seed(), seed());
    std::snprintf(text, sizeof text, "%ld murivex %s\n", static_cast<long>(::getpid()), token_);
    content_ = text;
  }
  ~BusyFile() { release(); }
  BusyFile(const BusyFile&) = delete;
  BusyFile& operator=(const BusyFile&) = delete;

  enum class Taken { kTaken, kBusy, kFailed, kStopped };

  // Takes the busy file, waiting up to waitMilliseconds for its holder; one
  // whose holder's process is gone, or older than kStaleBusySeconds, is
  // cleared. kFailed with why set when it cannot be made or a stale one
  // cannot be cleared; kStopped when keepGoing says no during the wait.
  Taken take(int waitMilliseconds, std::string& why, const std::function<bool()>& keepGoing) {
    for (int waited = 0;; waited += kStepMilliseconds) {
      int made = create(why);
      if (made > 0) return Taken::kTaken;
      if (made < 0) return Taken::kFailed;
      if (clearIfStaleOrDead(why)) continue;
      if (!why.empty()) return Taken::kFailed;
      if (waited >= waitMilliseconds) return Taken::kBusy;
      if (keepGoing && !keepGoing()) return Taken::kStopped;
      pause(kStepMilliseconds);
    }
  }

  // True while the busy name still holds this reader's own file and content.
  bool stillOurs() const {
    struct stat st {};
    return ::lstat(path_.c_str(), &st) == 0 && isOurs(st) && readSmall(path_) == content_;
  }

  void release() {
    if (!held_) return;
    held_ = false;
    removeIf([this](const struct stat& st, const std::string& text) {
      return isOurs(st) && text == content_;
    });
  }
  void forget() { held_ = false; }
  const std::string& path() const { return path_; }

 private:
  // 1 taken, 0 another holds it, -1 failed (why set).
  int create(std::string& why) {
    std::string temporary = path_ + ".murivex-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
      why = "'" + path_ + "' cannot be made: " + std::strerror(errno);
      return -1;
    }
    ::fchmod(fd, 0644);
    struct stat st {};
    bool written = files::writeAll(fd, content_.data(), content_.size()) && ::fstat(fd, &st) == 0;
    int saved = errno;
    ::close(fd);
    if (!written) {
      ::unlink(temporary.c_str());
      why = "'" + temporary + "' cannot be written: " + std::strerror(saved);
      return -1;
    }
    int linked = ::link(temporary.c_str(), path_.c_str());
    saved = errno;
    ::unlink(temporary.c_str());
    if (linked == 0) {
      device_ = st.st_dev;
      inode_ = st.st_ino;
      held_ = true;
      return 1;
    }
    if (saved == EEXIST) return 0;
    why = "'" + path_ + "' cannot be made: " + std::strerror(saved);
    return -1;
  }

  bool isOurs(const struct stat& st) const { return st.st_dev == device_ && st.st_ino == inode_; }

  static bool isStale(const struct stat& st) {
    std::time_t now = std::time(nullptr);
    return st.st_mtime < now - kStaleBusySeconds || st.st_mtime > now + kStaleBusySeconds;
  }

  // A reader's busy file whose process is gone. Another program's file (a
  // tosser's, a mailer's) is left to the age rule: its number may be anything.
  static bool isDeadReaders(const std::string& text) {
    long pid = 0;
    char word[16] = {};
    if (std::sscanf(text.c_str(), "%ld %15s", &pid, word) != 2 || pid <= 1) return false;
    if (std::strcmp(word, "murivex") != 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  }

  // Clears a busy file that is stale or a dead reader's: true when the name
  // is free again. False with why set when a stale one cannot be cleared.
  bool clearIfStaleOrDead(std::string& why) {
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) return errno == ENOENT;
    if (!isStale(st) && !isDeadReaders(readSmall(path_))) return false;
    int removed = removeIf([](const struct stat& now, const std::string& text) {
      return isStale(now) || isDeadReaders(text);
    });
    if (removed < 0) {
      why = "the stale busy file '" + path_ + "' cannot be cleared: " + std::strerror(errno);
      return false;
    }
    return true;
  }

  // Renames whatever is at the busy name to a name of this reader's own,
  // deletes it when remove says so and links it back otherwise. 1 deleted,
  // 0 nothing there or linked back, -1 failed (errno set). When another
  // holder took the free name before the link back, the renamed file is
  // dropped: a busy file locks only by its name, and that is another's now.
  template <typename Remove>
  int removeIf(const Remove& remove) {
    std::string aside = path_ + ".murivex-" + token_ + ".old";
    if (::rename(path_.c_str(), aside.c_str()) != 0) return errno == ENOENT ? 0 : -1;
    struct stat st {};
    bool gone = ::lstat(aside.c_str(), &st) == 0 && remove(st, readSmall(aside));
    if (!gone && ::link(aside.c_str(), path_.c_str()) != 0 && errno != EEXIST) {
      int saved = errno;
      ::rename(aside.c_str(), path_.c_str());
      errno = saved;
      return -1;
    }
    if (::unlink(aside.c_str()) != 0) {
      int saved = errno;
      ::rename(aside.c_str(), path_.c_str());  // a directory in its place stays as it was
      errno = saved;
      return -1;
    }
    return gone ? 1 : 0;
  }

  std::string path_;
  char token_[20] = {};
  std::string content_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool held_ = false;
};

struct FlowEntry {
  std::string line;  // as the flow file has it, for listing it again
  std::string path;
  bool remove = false;  // '^' and '#' lines: the file is the receiver's to remove
};

std::vector<FlowEntry> readFlowFile(const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  bool tooLarge = false;
  std::vector<FlowEntry> entries;
  if (!readBoundedFile(path, kFlowFileLimit, bytes, tooLarge, error)) return entries;
  std::string text(bytes.begin(), bytes.end());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '~') continue;  // '~': already sent
    FlowEntry entry;
    entry.line = line;
    if (line[0] == '^' || line[0] == '#') {
      entry.remove = true;
      line.erase(0, 1);
    }
    entry.path = line;
    entries.push_back(entry);
  }
  return entries;
}

// A packet named by its full path (a tosser writes "/bbs/ftn/pkt/1.pkt", on
// Windows "C:\FTN\PKT\1.PKT"), its name ending in ".pkt" in any case.
bool isPacketName(const std::string& path) {
  if (!files::isAbsolutePath(path) || path.size() < 5) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".pkt";
}

// The directory's real path (no link, no "..", no "."), or empty.
std::string realDirectory(const std::string& dir) {
  char* real = ::realpath(dir.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result = real;
  std::free(real);
  struct stat st {};
  if (::stat(result.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return result;
}

// Where a flow file's packet path really is, when it may be taken: directly
// inside one of dirs (real paths) once its directory is resolved, its own
// name a regular file and no link. Empty with why set when it may not; empty
// with why empty when nothing is there (a packet taken on an earlier pass).
// A packet that is there but outside dirs gets its resolved directory in
// outside: the one the settings would have to name.
std::string placeOf(const std::string& path, const std::vector<std::string>& dirs, std::string& why,
                    std::string& outside) {
  why.clear();
  outside.clear();
  std::string name = path.substr(path.find_last_of(files::kPathSeparators) + 1);
  std::string dir = realDirectory(files::directoryOf(path));
  if (dir.empty()) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    why = "its directory cannot be resolved";
    return {};
  }
  bool inside = false;
  for (const std::string& allowed : dirs) inside = inside || allowed == dir;
  std::string real = dir;
  if (std::strchr(files::kPathSeparators, real.back()) == nullptr) real += kSeparator;
  real += name;
  struct stat st {};
  bool there = ::lstat(real.c_str(), &st) == 0;
  if (!inside) {
    why = "it is outside the point's outbound and the packet directories";
    if (there && S_ISREG(st.st_mode)) outside = dir;
    return {};
  }
  if (!there) return {};
  if (!S_ISREG(st.st_mode)) {
    why = S_ISLNK(st.st_mode) ? "it is a link" : "it is not a regular file";
    return {};
  }
  return real;
}

// Whether every entry of the flow file is one of lines.
bool onlyListed(const std::string& flow, const std::set<std::string>& lines) {
  std::string error;
  std::vector<FlowEntry> entries = readFlowFile(flow, error);
  for (const FlowEntry& entry : entries) {
    if (lines.count(entry.line) == 0) return false;
  }
  return error.empty() && !entries.empty();
}

// Appends the entries not taken to the live flow file, flushed: the next run
// finds them there as the tosser's own.
bool listAgain(const std::string& flow, const std::vector<std::string>& lines, std::string& error) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  // A flow file made anew is the outbound's owner's, as the mailer that
  // rewrites it runs as that user.
  files::RegularFile file =
      files::openRegular(flow, O_WRONLY | O_APPEND | O_CREAT, files::Links::kRefuse, 0666);
  int fd = file.fd;
  bool ok = fd >= 0 && files::writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  int saved = fd >= 0 ? errno : file.error;
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    error = "'" + flow + "' cannot be written: " +
            (file.fault == files::OpenFault::kNotRegular ? "not a regular file"
                                                         : std::strerror(saved)) +
            "; its entries stay in '" + flow + ".murivex' for the next run";
  }
  return ok;
}

// Counts a packet listed outside the directories read; the first names them.
void countOutside(PacketsOutside& outside, const std::string& path, const std::string& dir) {
  if (outside.count++ > 0) return;
  outside.first = path;
  outside.directory = dir;
}

}  // namespace

std::string pointFlowBase(const std::string& outbound, uint16_t mainZone, const FtnAddress& point) {
  std::string root = outbound;
  while (root.size() > 1 && std::strchr(files::kPathSeparators, root.back()) != nullptr)
    root.pop_back();
  char text[64];
  if (point.zone != mainZone) {
    std::snprintf(text, sizeof text, ".%03x", point.zone);
    root += text;
  }
  std::snprintf(text, sizeof text, "/%04x%04x.pnt/%08x", point.net, point.node, point.point);
  return root + text;
}

OutboundRead readOutbound(const std::string& base, const std::vector<std::string>& packetDirs,
                          const std::function<PacketTaken(const std::string& path)>& take,
                          const std::function<void(const std::string&)>& log,
                          int busyWaitMilliseconds, const std::function<bool()>& commit,
                          const std::function<bool()>& keepGoing) {
  OutboundRead result;
  std::string dir = files::directoryOf(base);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return result;  // nothing was ever left for the point
  std::vector<std::string> dirs;
  for (const std::string& one : packetDirs) {
    std::string real = realDirectory(one);
    if (real.empty()) log("the packet directory '" + one + "' is no directory: none taken from it");
    if (!real.empty()) dirs.push_back(real);
  }
  std::string ownDir = realDirectory(dir);
  if (!ownDir.empty()) dirs.push_back(ownDir);

  BusyFile busy(base + ".bsy");
  std::string why;
  switch (busy.take(busyWaitMilliseconds, why, keepGoing)) {
    case BusyFile::Taken::kTaken:
      break;
    case BusyFile::Taken::kBusy:
      result.busy = true;
      return result;
    case BusyFile::Taken::kFailed:
      result.busy = true;
      result.error = why;
      return result;
    case BusyFile::Taken::kStopped:
      result.stopped = true;
      return result;
  }

  // Entries handled once this run and not taken: listed again without being
  // handed over again (a packet left for the next run is not retried on
  // every round).
  std::set<std::string> notTaken;
  std::vector<std::string> keep;
  // Packets stored and not yet committed (their resolved paths), with
  // whether to delete them then.
  std::vector<FlowEntry> stored;
  bool later = false;
  // Deletes the stored packets once their content is committed; false (they
  // stay) when it is not.
  auto settle = [&]() {
    if (stored.empty()) return true;
    if (commit && !commit()) {
      stored.clear();
      return false;
    }
    for (const FlowEntry& entry : stored) {
      if (afterPacketStored != nullptr) afterPacketStored();
      if (entry.remove) ::unlink(entry.path.c_str());
    }
    stored.clear();
    return true;
  };

  // Hands every packet the flow file lists to take; packets already gone
  // (taken on an earlier pass) are passed over. keep gets the lines of
  // whatever stays.
  auto readList = [&](const std::string& flow) {
    keep.clear();
    std::string error;
    std::vector<FlowEntry> entries = readFlowFile(flow, error);
    if (!error.empty()) log("flow file '" + flow + "' cannot be read: " + error);
    for (const FlowEntry& entry : entries) {
      if (later) return;
      if (notTaken.count(entry.line) != 0) {
        keep.push_back(entry.line);
        continue;
      }
      if (!isPacketName(entry.path)) {
        // A file to send on (an attach): not the wall's to take.
        log("'" + entry.path + "' in the flow file is no packet: left alone");
        notTaken.insert(entry.line);
        keep.push_back(entry.line);
        continue;
      }
      std::string refusal, outside;
      std::string path = placeOf(entry.path, dirs, refusal, outside);
      if (path.empty()) {
        if (refusal.empty()) continue;  // gone: taken already
        if (!outside.empty()) {
          countOutside(result.outside, entry.path, outside);
        } else {
          log("'" + entry.path + "' in the flow file is not read: " + refusal + "; left alone");
        }
        notTaken.insert(entry.line);
        keep.push_back(entry.line);
        continue;
      }
      ++result.packets;
      PacketTaken taken = take(path);
      if (taken == PacketTaken::kStored) {
        FlowEntry done = entry;
        done.path = path;
        stored.push_back(std::move(done));
      } else if (taken == PacketTaken::kLater) {
        --result.packets;
        later = true;
      } else if (taken == PacketTaken::kSetAside) {
        std::string failure;
        std::string aside = setAside(path, failure);
        if (aside.empty()) log("'" + path + "' cannot be set aside: " + failure);
      } else {
        notTaken.insert(entry.line);
        keep.push_back(entry.line);
      }
    }
  };

  bool changed = false;
  for (int round = 0; round < kRounds; ++round) {
    bool any = false;
    for (const char* flavour : kFlavours) {
      std::string flow = base + "." + flavour;
      // One name aside per flavour: a reader that died leaves it, and the
      // next reader (holding the busy file) takes it first.
      std::string aside = flow + ".murivex";
      if (!exists(aside)) {
        // A flow file that lists only what this run left is done with.
        if (!exists(flow) || onlyListed(flow, notTaken)) continue;
        if (::rename(flow.c_str(), aside.c_str()) != 0) {
          result.error = "'" + flow + "' cannot be renamed: " + std::strerror(errno);
          return result;
        }
      }
      any = true;
      // Every packet it lists is dealt with (its content committed) before
      // the busy file is looked at, so that a tosser writing meanwhile is seen.
      auto readAll = [&] {
        readList(aside);
        if (settle()) return true;
        result.error = "the packets read were not stored; they stay for the next run";
        return false;
      };
      if (!readAll()) return result;
      // The tosser took the busy file meanwhile: it may have appended to the
      // renamed flow file. Wait for it to finish, take the busy file again
      // and read the rest. Called off meanwhile, or the tosser still at it,
      // the renamed flow file stays for the next run.
      while (!later && !busy.stillOurs()) {
        log("the tosser wrote for the point meanwhile: reading its flow file again");
        busy.forget();
        int waited = 0;
        while (exists(busy.path()) && waited < kTosserWaitMilliseconds) {
          if (keepGoing && !keepGoing()) {
            result.stopped = true;
            return result;
          }
          pause(kStepMilliseconds);
          waited += kStepMilliseconds;
        }
        BusyFile::Taken taken = busy.take(busyWaitMilliseconds, why, keepGoing);
        if (taken == BusyFile::Taken::kStopped) {
          result.stopped = true;
          return result;
        }
        if (taken != BusyFile::Taken::kTaken) {
          result.busy = true;
          result.error = why;
          return result;
        }
        if (!readAll()) return result;
      }
      // Called off: the renamed flow file stays as it is, listing what was
      // not taken (and what was, gone now) for the next run, which reads it
      // first. Nothing is listed again beside it.
      if (later) return result;
      if (!keep.empty()) {
        std::string error;
        if (!listAgain(flow, keep, error)) {
          result.error = error;
          return result;
        }
      }
      ::unlink(aside.c_str());
      changed = true;
    }
    if (!any) break;
  }
  // The renames and deletes are made durable only when there were any.
  if (changed) files::syncDirectoryOf(base);
  return result;
}

PacketsOutside packetsListedOutside(const std::string& base,
                                    const std::vector<std::string>& packetDirs) {
  PacketsOutside outside;
  // As readOutbound takes them; one that cannot be resolved matches nothing.
  std::vector<std::string> dirs;
  for (const std::string& one : packetDirs) dirs.push_back(realDirectory(one));
  dirs.push_back(realDirectory(files::directoryOf(base)));
  for (const char* flavour : kFlavours) {
    for (const std::string& flow : {base + "." + flavour + ".murivex", base + "." + flavour}) {
      std::string error, why, dir;
      for (const FlowEntry& entry : readFlowFile(flow, error)) {
        if (!isPacketName(entry.path)) continue;
        placeOf(entry.path, dirs, why, dir);
        if (!dir.empty()) countOutside(outside, entry.path, dir);
      }
    }
  }
  return outside;
}

}  // namespace ftn
