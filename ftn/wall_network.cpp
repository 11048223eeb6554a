#include "ftn/wall_network.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "ftn/outbound.h"
#include "ftn/packet_files.h"
#include "ftn/wall_merge.h"
#include "wall/wall_file.h"

void (*duringWallSave)(bool replaced) = nullptr;

namespace {

std::string field(const char* text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

std::string count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

WallNetwork::WallNetwork(std::string modulePath, NetSettings settings, Log log)
    : modulePath_(std::move(modulePath)), settings_(std::move(settings)), log_(std::move(log)) {}

bool WallNetwork::open() {
  std::string error;
  state_ = NetState::open(settings_.state, error, stateBusyMilliseconds);
  if (!state_) log_("net: " + error);
  return state_ != nullptr;
}

int64_t WallNetwork::pruneBefore() const {
  return static_cast<int64_t>(std::time(nullptr)) - int64_t{settings_.keepDays} * 86400;
}

bool WallNetwork::prepareBatch(std::string& error) {
  if (!state_->settlePlacements(error) || !state_->prune(pruneBefore(), error)) return false;
  // The link began when the state was made; a state made anew (lost,
  // deleted after damage) dates it from the settings file, so that the lines
  // added while the state was out are found again.
  struct stat st {};
  int64_t since = std::time(nullptr);
  if (::stat(netSettingsPath(modulePath_).c_str(), &st) == 0) {
    since = std::min<int64_t>(since, st.st_mtime);
  }
  state_->noteLinkedSince(since);
  queueUnqueuedLines();
  return true;
}

void WallNetwork::queueUnqueuedLines() {
  OpenedWall opened = WallFile::open(modulePath_);
  Wall wall;
  if (!opened.wallFile || !opened.wallFile->load(wall).ok) return;
  int64_t since = std::max(state_->linkedSince(), pruneBefore());
  for (int i = 0; i < wall.wallCount; ++i) {
    const WallEntry& entry = wall.wallEntries[i];
    NetLine line;
    line.text = field(entry.text, kWallTextLimit);
    line.author = field(entry.author, kWallAuthorLimit);
    line.time = static_cast<uint32_t>(entryTime(entry));
    line.templateIndex = entry.templateIndex;
    // Another board's line shows its board after an '@'; the starter and the
    // lines from before the link were never the network's.
    if (isStarterEntry(entry) || line.author.find('@') != std::string::npos ||
        static_cast<int64_t>(line.time) < since || !isWallText(line.text, kWallTextLimit) ||
        !isWallText(line.author, kWallAuthorLimit)) {
      continue;
    }
    bool held = state_->historyHolds(line.text, line.time, [&](const NetLine& known, bool sent) {
      if (sent) return known.author == line.author && known.templateIndex == line.templateIndex;
      WallEntry shown = networkEntry(known);
      return std::memcmp(&shown, &entry, sizeof shown) == 0;
    });
    if (held) continue;
    std::string error;
    if (!state_->queueLine(line, settings_.address, error)) {
      log_("net: a line of " + line.author + " that was never queued cannot be queued: " + error);
      return;
    }
    log_("net: a line of " + line.author +
         " added while the network state was out is queued now: " + line.text);
  }
}

bool WallNetwork::post(const WallEntry& entry) {
  NetLine line;
  line.text = field(entry.text, kWallTextLimit);
  line.author = field(entry.author, kWallAuthorLimit);
  line.time = static_cast<uint32_t>(entryTime(entry));
  line.templateIndex = entry.templateIndex;
  if (!isWallText(line.text, kWallTextLimit) || !isWallText(line.author, kWallAuthorLimit)) {
    log_("net: a line with an empty or unprintable text or author is not sent");
    return false;
  }
  std::string error;
  if (!state_->queueLine(line, settings_.address, error)) {
    log_("net: the line could not be queued: " + error);
    return false;
  }
  PollSummary summary;
  return sendQueued(summary);
}

bool WallNetwork::sendQueued(PollSummary& summary) {
  std::string error;
  std::string failure;
  std::string packetName;
  PacketEnds ends{settings_.address, settings_.board, settings_.password};
  bool ok = state_->sendQueue(
      [&](const std::vector<NetLine>& lines) {
        auto bytes = writePacket(ends, settings_.area, settings_.origin, lines, std::time(nullptr));
        packetName = deliverPacket(settings_.inbound, bytes, failure);
        return !packetName.empty();
      },
      summary.sent, error);
  if (!ok) {
    log_("net: the send queue could not be read: " + error);
    return false;
  }
  if (!failure.empty()) {
    int queued = state_->queuedCount();
    log_("net: " + failure + "; " + count(queued, "line stays", "lines stay") +
         " queued for the next run");
    return false;
  }
  if (summary.sent > 0) {
    log_("net: sent " + count(summary.sent, "line", "lines") + " to " +
         formatFtnAddress(settings_.board) + " (" + packetName + ")");
  }
  return true;
}

bool WallNetwork::putWaitingOnWall(PollSummary& summary, bool& committed, bool& lost) {
  std::vector<NetLine> waiting = state_->waitingForWall();
  if (waiting.empty()) return true;
  std::vector<NetLine> shown, withheld;
  std::vector<WallEntry> entries;
  std::vector<std::string> reasons;
  for (NetLine& line : waiting) {
    WallEntry entry = networkEntry(line);
    std::string why = filter_ ? filter_(line, entry) : std::string();
    if (why.empty()) {
      entries.push_back(entry);
      shown.push_back(std::move(line));
    } else {
      reasons.push_back(std::move(why));
      withheld.push_back(std::move(line));
    }
  }
  std::string error;
  if (!withheld.empty()) {
    if (!state_->markWithheld(withheld, error)) {
      log_("net: the lines kept off the wall could not be marked: " + error);
      return false;
    }
    summary.withheld += static_cast<int>(withheld.size());
    for (std::size_t i = 0; i < withheld.size(); ++i) {
      log_("net: not shown, from " + formatFtnAddress(withheld[i].from) + ": " + reasons[i]);
    }
  }
  if (shown.empty()) return true;
  OpenedWall opened = WallFile::open(modulePath_);
  WallStatus status = opened.status;
  std::string temporary;
  if (opened.wallFile) {
    // The history marks the lines shown, and the batch is committed, with
    // the save: once its file is whole and before it replaces the wall.
    opened.wallFile->beforeReplace = [&](const std::string& file) {
      temporary = file;
      if (!state_->markPlacing(shown, file, error)) return false;
      if (!state_->commitBatch(error)) {
        lost = true;
        return false;
      }
      committed = true;
      if (duringWallSave != nullptr) duringWallSave(false);
      return true;
    };
    Wall wall;
    status = opened.wallFile->change(wall, [&](Wall& now) {
      Wall before = now;
      now.wallCount = mergeLines(now.wallEntries, now.wallCount, entries);
      return now.wallCount != before.wallCount ||
             std::memcmp(now.wallEntries, before.wallEntries, sizeof now.wallEntries) != 0;
    });
  }
  if (lost) {
    log_("net: what was read could not be stored: " + error);
    return false;
  }
  if (committed && status.ok && duringWallSave != nullptr) duringWallSave(true);
  if (!status.ok) {
    // Marked with a save that then failed: the lines wait again.
    if (committed && !state_->unmarkPlacing(temporary, error)) {
      log_("net: the lines of a failed save could not be marked waiting: " + error);
    }
    log_("net: " + count(static_cast<int>(shown.size()), "line waits", "lines wait") +
         " for the wall: " + status.detail);
    return false;
  }
  summary.wallChanged = summary.wallChanged || status.changed;
  // The wall already held them all (or they fell off at once): no save.
  if (!committed && !state_->markOnWall(shown, error)) {
    log_("net: the lines put on the wall could not be marked: " + error);
    return false;
  }
  summary.shown += static_cast<int>(shown.size());
  for (const NetLine& line : shown) {
    log_("net: on the wall from " + formatFtnAddress(line.from) + ": " + line.author + ": " +
         line.text);
  }
  return true;
}

bool WallNetwork::finishBatch(PollSummary& summary) {
  if (!state_->inBatch()) return true;
  bool committed = false, lost = false;
  bool placed = putWaitingOnWall(summary, committed, lost);
  if (lost) {
    summary.ok = false;
    return false;
  }
  std::string error;
  if (!committed && !state_->commitBatch(error)) {
    summary.ok = false;
    log_("net: what was read could not be stored: " + error);
    return false;
  }
  if (!placed) summary.ok = false;
  return true;
}

PollSummary WallNetwork::poll() {
  PollSummary summary;
  std::string error;
  if (!state_->beginBatch(error) || !prepareBatch(error)) {
    state_->abandonBatch();
    summary.ok = false;
    log_("net: the network database cannot be written now (" + error +
         "); the packets wait for the next run");
    return summary;
  }

  PacketEnds expect{settings_.board, settings_.address, settings_.password};
  auto take = [&](const std::string& path) {
    if (keepGoing && !keepGoing()) {
      summary.stopped = true;
      return PacketTaken::kLater;
    }
    error.clear();
    if (!state_->inBatch() && !state_->beginBatch(error)) {
      summary.ok = false;
      log_("net: the network database cannot be written now (" + error +
           "); the packets wait for the next run");
      return PacketTaken::kLater;
    }
    std::vector<uint8_t> bytes;
    bool tooLarge = false;
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (!readBoundedFile(path, kPacketLimit, bytes, tooLarge, error)) {
      if (!tooLarge) {
        log_("net: packet " + name + " cannot be read: " + error + "; left as it is");
        return PacketTaken::kLeave;
      }
      ++summary.setAside;
      log_("net: packet " + name + " set aside (.bad): " + error);
      return PacketTaken::kSetAside;
    }
    PacketRead read = readPacket(bytes.data(), bytes.size(), expect, settings_.area);
    if (read.fault == PacketFault::kElsewhere) {
      log_("net: packet " + name + " is not for this point (" + read.error + "): left alone");
      return PacketTaken::kLeave;
    }
    if (read.fault != PacketFault::kNone) {
      ++summary.setAside;
      log_("net: packet " + name + " set aside (.bad): " + read.error);
      return PacketTaken::kSetAside;
    }
    // Our own lines back from the board are seen already; so is a resent one.
    std::vector<NetLine> lines;
    for (NetLine& line : read.lines) {
      if (line.from == settings_.address) {
        ++summary.duplicates;
        continue;
      }
      lines.push_back(std::move(line));
    }
    int fresh = 0, duplicates = 0;
    if (!state_->storeReceived(lines, fresh, duplicates, error)) {
      summary.ok = false;
      log_("net: packet " + name + " could not be stored: " + error + "; left for the next run");
      return PacketTaken::kLater;
    }
    ++summary.packets;
    summary.received += fresh;
    summary.duplicates += duplicates;
    summary.refused += static_cast<int>(read.refused.size());
    if (!read.refused.empty()) {
      // Its good lines are stored for good before the packet is set aside.
      if (fresh > 0 && !finishBatch(summary)) return PacketTaken::kLater;
      for (const std::string& why : read.refused) log_("net: packet " + name + ", " + why);
      ++summary.setAside;
      log_("net: packet " + name + " set aside (.bad) after its good lines were taken");
      return PacketTaken::kSetAside;
    }
    return PacketTaken::kStored;
  };
  OutboundRead outbound = readOutbound(
      pointFlowBase(settings_.outbound, settings_.mainZone, settings_.address), take,
      [this](const std::string& line) { log_("net: " + line); }, busyWaitMilliseconds,
      [&] { return finishBatch(summary); });
  // Lines stored by an earlier run that could not reach the wall then, and
  // the batch's own work when no packet came.
  if (state_->inBatch()) finishBatch(summary);
  if (summary.stopped) log_("net: the rest of the packets wait for the next run");
  if (outbound.busy) {
    summary.busy = true;
    log_("net: the outbound for the point is busy; the next run reads it");
  }
  if (!outbound.error.empty()) {
    summary.ok = false;
    log_("net: " + outbound.error);
  }
  if (!sendQueued(summary)) summary.ok = false;
  if (summary.packets > 0 || summary.setAside > 0) {
    log_("net: " + count(summary.packets, "packet", "packets") +
         " read: " + count(summary.received, "new line", "new lines") + ", " +
         count(summary.duplicates, "duplicate", "duplicates") + " dropped, " +
         count(summary.setAside, "packet", "packets") + " set aside");
  }
  return summary;
}
