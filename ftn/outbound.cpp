#include "ftn/outbound.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "files/file_io.h"
#include "ftn/packet_files.h"

void (*afterPacketStored)() = nullptr;

namespace {

constexpr std::size_t kFlowFileLimit = 1024 * 1024;
constexpr int kStepMilliseconds = 20;
constexpr int kTosserWaitMilliseconds = 10000;
constexpr int kRounds = 50;
const char* const kFlavours[] = {"ilo", "clo", "dlo", "flo", "hlo"};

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

// The busy file of one reader: its content names the process and a token
// no other holder writes.
class BusyFile {
 public:
  explicit BusyFile(std::string path) : path_(std::move(path)) {
    std::random_device seed;
    char text[64];
    std::snprintf(text, sizeof text, "%ld murivex %08x%08x\n", static_cast<long>(::getpid()),
                  seed(), seed());
    content_ = text;
  }
  ~BusyFile() { release(); }
  BusyFile(const BusyFile&) = delete;
  BusyFile& operator=(const BusyFile&) = delete;

  // Takes the busy file, waiting up to waitMilliseconds for its holder; one
  // whose holder's process is gone is removed.
  bool take(int waitMilliseconds) {
    for (int waited = 0;; waited += kStepMilliseconds) {
      int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd >= 0) {
        bool ok =
            ::write(fd, content_.data(), content_.size()) == static_cast<ssize_t>(content_.size());
        ::close(fd);
        if (ok) {
          held_ = true;
          return true;
        }
        ::unlink(path_.c_str());
        return false;
      }
      if (errno != EEXIST) return false;
      clearIfDead();
      if (waited >= waitMilliseconds) return false;
      pause(kStepMilliseconds);
    }
  }

  // True while the file still holds this reader's content.
  bool stillOurs() const { return readSmall(path_) == content_; }

  void release() {
    if (held_ && stillOurs()) ::unlink(path_.c_str());
    held_ = false;
  }
  void forget() { held_ = false; }
  const std::string& path() const { return path_; }

 private:
  void clearIfDead() {
    std::string text = readSmall(path_);
    long pid = 0;
    if (std::sscanf(text.c_str(), "%ld", &pid) != 1 || pid <= 1) return;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return;
    // Removed only if it still holds what was read: never another's new one.
    if (readSmall(path_) == text) ::unlink(path_.c_str());
  }

  std::string path_;
  std::string content_;
  bool held_ = false;
};

struct FlowEntry {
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
    if (line[0] == '^' || line[0] == '#') {
      entry.remove = true;
      line.erase(0, 1);
    }
    entry.path = line;
    entries.push_back(entry);
  }
  return entries;
}

bool isPacketPath(const std::string& path) {
  if (path.empty() || path[0] != '/' || path.size() < 5) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".pkt";
}

}  // namespace

std::string pointFlowBase(const std::string& outbound, uint16_t mainZone, const FtnAddress& point) {
  std::string root = outbound;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  char text[64];
  if (point.zone != mainZone) {
    std::snprintf(text, sizeof text, ".%03x", point.zone);
    root += text;
  }
  std::snprintf(text, sizeof text, "/%04x%04x.pnt/%08x", point.net, point.node, point.point);
  return root + text;
}

OutboundRead readOutbound(const std::string& base,
                          const std::function<PacketTaken(const std::string& path)>& take,
                          const std::function<void(const std::string&)>& log,
                          int busyWaitMilliseconds, const std::function<bool()>& commit) {
  OutboundRead result;
  std::string dir = files::directoryOf(base);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return result;  // nothing was ever left for the point
  BusyFile busy(base + ".bsy");
  if (!busy.take(busyWaitMilliseconds)) {
    result.busy = true;
    return result;
  }

  // Packets stored and not yet committed, with whether to delete them then.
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
  // (taken on an earlier pass) are passed over.
  auto readList = [&](const std::string& flow) {
    std::string error;
    std::vector<FlowEntry> entries = readFlowFile(flow, error);
    if (!error.empty()) log("flow file '" + flow + "' cannot be read: " + error);
    for (const FlowEntry& entry : entries) {
      if (later) return;
      if (!isPacketPath(entry.path)) {
        if (!entry.path.empty())
          log("'" + entry.path + "' in the flow file is no packet: left alone");
        continue;
      }
      if (!exists(entry.path)) continue;
      ++result.packets;
      PacketTaken taken = take(entry.path);
      if (taken == PacketTaken::kStored) {
        stored.push_back(entry);
      } else if (taken == PacketTaken::kLater) {
        --result.packets;
        later = true;
      } else if (taken == PacketTaken::kSetAside) {
        std::string why;
        std::string aside = setAside(entry.path, why);
        if (aside.empty()) log("'" + entry.path + "' cannot be set aside: " + why);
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
      if (!exists(aside) && exists(flow)) {
        if (::rename(flow.c_str(), aside.c_str()) != 0) {
          result.error = "'" + flow + "' cannot be renamed: " + std::strerror(errno);
          return result;
        }
      }
      if (!exists(aside)) continue;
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
      // and read the rest.
      while (!later && !busy.stillOurs()) {
        log("the tosser wrote for the point meanwhile: reading its flow file again");
        busy.forget();
        int waited = 0;
        while (exists(busy.path()) && waited < kTosserWaitMilliseconds) {
          pause(kStepMilliseconds);
          waited += kStepMilliseconds;
        }
        if (!busy.take(busyWaitMilliseconds)) {
          result.busy = true;
          return result;  // the renamed flow file stays for the next run
        }
        if (!readAll()) return result;
      }
      if (later) return result;
      ::unlink(aside.c_str());
      changed = true;
    }
    if (!any) break;
  }
  // The renames and deletes are made durable only when there were any.
  if (changed) files::syncDirectoryOf(base);
  return result;
}
