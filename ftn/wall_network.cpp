#include "ftn/wall_network.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "board/wall_file.h"
#include "files/file_io.h"
#include "ftn/outbound.h"
#include "ftn/packet_files.h"
#include "ftn/wall_merge.h"

namespace ftn {

void (*duringWallSave)(bool replaced) = nullptr;

namespace {

// How far ahead of this board's clock a line may be dated and keep its time.
constexpr uint32_t kClockMargin = 5 * 60;

std::string field(const char* text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

// A board's name as it is compared with the names other boards used: ASCII
// letters in one case, runs of blanks as one, and only the first 16
// characters, the least of a name a wall shows, so that a name cut to fit
// beside a long author never passes for another board's.
std::string boardNameKey(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (key.size() == 16) break;
    if (c == ' ' && (key.empty() || key.back() == ' ')) continue;
    key += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

std::string count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string packetsOutsideAdvice(const PacketsOutside& outside, const std::string& packets,
                                 const std::string& settingsPath) {
  bool one = outside.count == 1;
  std::string text = one ? "'" + outside.first + "' in the flow file is not read: it is "
                         : std::to_string(outside.count) + " packets in the flow file ('" +
                               outside.first + "' and " + std::to_string(outside.count - 1) +
                               " more) are not read: they are ";
  text += "outside the point's outbound and ";
  if (packets.empty()) {
    text += "no `packets` is set; add packets = " + outside.directory;
    if (!settingsPath.empty()) text += " to " + settingsPath;
  } else {
    // It may be a stray line (another directory, "..") beside packets that
    // are read: the change is the sysop's to judge.
    text += "`packets` (" + packets + "); set packets = " + outside.directory;
    if (!settingsPath.empty()) text += " in " + settingsPath;
    text += " if that is where the tosser keeps its packets";
  }
  return text;
}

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
  // added while the state was out are found again. A second is given back:
  // a file's time comes from a finer clock than time(), which a line's date
  // is taken from, and can be a second ahead of it, so a line added just
  // after the settings were written would pass for one from before them.
  struct stat st {};
  int64_t since = std::time(nullptr);
  if (::stat(netSettingsPath(modulePath_).c_str(), &st) == 0) {
    since = std::min<int64_t>(since, static_cast<int64_t>(st.st_mtime) - 1);
  }
  state_->noteLinkedSince(since);
  return followTheWall(error);
}

bool WallNetwork::followTheWall(std::string& error) {
  board::OpenedWall opened = board::WallFile::open(modulePath_);
  if (!opened.wallFile) return true;
  // Under the wall's lock, as a door saves a caller's line and posts it in
  // one step: a line on the wall is then either posted already or not saved
  // yet, never seen here between the two (and sent twice). The history then
  // follows the wall as it is now (lines pushed off or deleted since the last
  // save that told it are marked so), and only what still stands on it is
  // offered again.
  bool ok = true;
  int offered = 0;
  board::Wall locked;
  opened.wallFile->change(locked, [&](board::Wall& now) {
    queueUnqueuedLinesOf(now);
    markWhatTheWallShows(now, {}, {}, std::string());
    ok = state_->queueLaterOffers(settings_.reofferAfter, settings_.address, offered, error);
    return false;
  });
  if (offered > 0) {
    log_("net: " + count(offered, "line of this wall is", "lines of this wall are") +
         " offered again, for a board that may have lost it");
  }
  return ok;
}

void WallNetwork::queueUnqueuedLinesOf(const board::Wall& wall) {
  int64_t since = std::max(state_->linkedSince(), pruneBefore());
  for (int i = 0; i < wall.wallCount; ++i) {
    const board::WallEntry& entry = wall.wallEntries[i];
    NetLine line;
    line.text = field(entry.text, board::kWallTextLimit);
    line.author = field(entry.author, board::kWallAuthorLimit);
    line.time = static_cast<uint32_t>(board::entryTime(entry));
    line.templateIndex = entry.templateIndex;
    // Another board's line shows its board after an '@'; the starter and the
    // lines from before the link were never the network's.
    if (board::isStarterEntry(entry) || line.author.find('@') != std::string::npos ||
        static_cast<int64_t>(line.time) < since || !isWallText(line.text, board::kWallTextLimit) ||
        !isWallText(line.author, board::kWallAuthorLimit)) {
      continue;
    }
    bool held = state_->historyHolds(line.text, line.time, [&](const NetState::ShownLine& known) {
      if (known.sent) {
        return known.line.author == line.author && known.line.templateIndex == line.templateIndex;
      }
      if (known.entry.size() == sizeof entry) {
        return std::memcmp(known.entry.data(), &entry, sizeof entry) == 0;
      }
      board::WallEntry shown = ftn::networkEntry(known.line);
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

bool WallNetwork::post(const board::WallEntry& entry) {
  keep_.push_back(entry);
  NetLine line;
  line.text = field(entry.text, board::kWallTextLimit);
  line.author = field(entry.author, board::kWallAuthorLimit);
  line.time = static_cast<uint32_t>(board::entryTime(entry));
  line.templateIndex = entry.templateIndex;
  if (!isWallText(line.text, board::kWallTextLimit) ||
      !isWallText(line.author, board::kWallAuthorLimit)) {
    log_("net: a line with an empty or unprintable text or author is not sent");
    return false;
  }
  std::string error;
  if (!state_->queueLine(line, settings_.address, error)) {
    log_("net: the line could not be queued: " + error);
    return false;
  }
  // The wall as the add saved it (a door posts under the wall's lock): what
  // the line pushed off is no longer shown in the history either.
  if (board::OpenedWall opened = board::WallFile::open(modulePath_); opened.wallFile) {
    board::Wall saved;
    if (opened.wallFile->load(saved).ok) markWhatTheWallShows(saved, {}, {}, std::string());
  }
  if (posting_) return true;  // sent by finishPost
  PollSummary summary;
  return sendQueued(summary);
}

bool WallNetwork::beginPost() {
  std::string error;
  if (!state_->beginBatch(error)) {
    log_("net: the line is not sent: the network database cannot be written now (" + error +
         "); the next run queues it from the wall");
    return false;
  }
  posting_ = true;
  return true;
}

void WallNetwork::finishPost() {
  if (!posting_) return;
  posting_ = false;
  std::string error;
  if (!state_->commitBatch(error)) {
    log_("net: the line could not be queued: " + error + "; the next run queues it from the wall");
    return;
  }
  PollSummary summary;
  sendQueued(summary);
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

void WallNetwork::showUntrustedNamesAsAddresses(std::vector<NetLine>& lines) {
  std::vector<NetState::BoardName> names;
  std::vector<NetLine*> named;
  for (NetLine& line : lines) {
    if (line.boardName.empty()) continue;
    names.push_back({boardNameKey(line.boardName), line.from.board()});
    named.push_back(&line);
  }
  if (names.empty()) return;
  // The name this board's own lines carry in their Origin line.
  std::string own = settings_.origin.empty() ? std::string("Murivex wall") : settings_.origin;
  std::vector<FtnAddress> holders;
  std::string error;
  if (!state_->boardNameHolders(names, {boardNameKey(own), settings_.board}, holders, error)) {
    log_("net: the boards' names cannot be checked (" + error + "); lines show their addresses");
    holders.assign(names.size(), FtnAddress{});
  }
  for (std::size_t i = 0; i < named.size(); ++i) {
    NetLine& line = *named[i];
    if (holders[i] == line.from.board()) continue;
    log_("net: from " + formatFtnAddress(line.from) + ", the board's name \"" + line.boardName +
         "\" is " +
         (holders[i] == FtnAddress{} ? std::string("not checked")
                                     : formatFtnAddress(holders[i]) + "'s") +
         "; shown as " + formatFtnAddress(line.from.board()));
    line.boardName.clear();
  }
}

namespace {

// One wall line as a caller sees it: text, author, time and template.
bool showsAs(const board::WallEntry& a, const board::WallEntry& b) {
  return board::textOf(a) == board::textOf(b) && board::authorOf(a) == board::authorOf(b) &&
         board::entryTime(a) == board::entryTime(b) && a.templateIndex == b.templateIndex;
}

bool onWall(const board::Wall& wall, const board::WallEntry& entry) {
  for (int16_t i = 0; i < wall.wallCount && i < board::kMaxWallEntries; ++i) {
    if (showsAs(wall.wallEntries[i], entry)) return true;
  }
  return false;
}

board::WallEntry sentEntry(const NetLine& line) {
  board::WallEntry entry;
  std::memset(&entry, 0, sizeof entry);
  std::memcpy(entry.text, line.text.data(),
              std::min<std::size_t>(line.text.size(), board::kWallTextLimit));
  std::memcpy(entry.author, line.author.data(),
              std::min<std::size_t>(line.author.size(), board::kWallAuthorLimit));
  board::setEntryTime(entry, static_cast<std::time_t>(line.time));
  entry.templateIndex = line.templateIndex;
  return entry;
}

}  // namespace

bool WallNetwork::markWhatTheWallShows(const board::Wall& wall, const std::vector<NetLine>& merged,
                                       const std::vector<board::WallEntry>& entries,
                                       const std::string& temporary) {
  std::string error;
  std::vector<std::string> bytes;
  std::vector<bool> kept;
  for (const board::WallEntry& entry : entries) {
    bytes.emplace_back(reinterpret_cast<const char*>(&entry), sizeof entry);
    kept.push_back(onWall(wall, entry));
  }
  // Lines the history holds as shown that the wall no longer has: pushed
  // off by newer ones (a caller's add as well as a merge) or deleted.
  std::vector<int64_t> gone;
  std::vector<NetLine> changed = merged;
  for (const NetState::ShownLine& shown : state_->linesOnWall()) {
    board::WallEntry entry;
    if (shown.entry.size() == sizeof entry) {
      std::memcpy(&entry, shown.entry.data(), sizeof entry);
    } else {
      entry = shown.sent ? sentEntry(shown.line) : ftn::networkEntry(shown.line);
    }
    if (onWall(wall, entry)) continue;
    gone.push_back(shown.id);
    changed.push_back(shown.line);
  }
  if (!temporary.empty() && !state_->markPlacing(changed, temporary, error)) {
    log_("net: the wall's save cannot be noted: " + error);
    return false;
  }
  if (!state_->markMerged(merged, bytes, kept, error)) {
    log_("net: the lines put on the wall could not be marked: " + error);
    return false;
  }
  if (!state_->markPushedOff(gone, error)) {
    log_("net: the lines no longer on the wall could not be marked: " + error);
    return false;
  }
  return true;
}

bool WallNetwork::putWaitingOnWall(PollSummary& summary, int limit, int& taken, bool& committed,
                                   bool& lost) {
  std::vector<NetLine> waiting = state_->waitingForWall(limit);
  taken = static_cast<int>(waiting.size());
  if (waiting.empty()) return true;
  showUntrustedNamesAsAddresses(waiting);
  std::vector<NetLine> shown, withheld;
  std::vector<board::WallEntry> entries;
  std::vector<std::string> reasons;
  for (NetLine& line : waiting) {
    board::WallEntry entry = ftn::networkEntry(line);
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
  board::OpenedWall opened = board::WallFile::open(modulePath_);
  board::WallStatus status = opened.status;
  std::string temporary;
  board::Wall wall;
  if (opened.wallFile) {
    // The history marks what the saved wall shows, and the batch is
    // committed, with the save: once its file is whole and before it
    // replaces the wall. The marks go in one step or not at all.
    board::Wall merged;
    opened.wallFile->beforeReplace = [&](const std::string& file) {
      temporary = file;
      error.clear();
      if (!state_->atomically([&] { return markWhatTheWallShows(merged, shown, entries, file); },
                              error)) {
        if (!error.empty()) log_("net: the lines put on the wall could not be marked: " + error);
        return false;
      }
      if (!state_->commitBatch(error)) {
        lost = true;
        return false;
      }
      committed = true;
      if (duringWallSave != nullptr) duringWallSave(false);
      return true;
    };
    status = opened.wallFile->change(wall, [&](board::Wall& now) {
      board::Wall before = now;
      now.wallCount = mergeLines(now.wallEntries, now.wallCount, entries, keep_);
      merged = now;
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
  // The wall already held them all (or they fell off at once): no save,
  // and the marks go with the batch.
  if (!committed && !markWhatTheWallShows(wall, shown, entries)) return false;
  summary.shown += static_cast<int>(shown.size());
  noteWhatReachedTheWall(wall, shown, entries);
  return true;
}

void WallNetwork::noteWhatReachedTheWall(const board::Wall& wall, std::vector<NetLine>& shown,
                                         const std::vector<board::WallEntry>& entries) {
  // A backlog's merge puts thousands of lines into the history, nine of which
  // the wall keeps: the log names those, and counts the others once.
  Reached still;
  still.more = reached_.more;
  still.cut = reached_.cut;
  auto sort = [&](NetLine& line, const board::WallEntry& entry) {
    if (!onWall(wall, entry)) {
      ++still.more;
      return;
    }
    still.lines.push_back(std::move(line));
    still.entries.push_back(entry);
  };
  for (std::size_t i = 0; i < reached_.lines.size(); ++i) {
    sort(reached_.lines[i], reached_.entries[i]);
  }
  for (std::size_t i = 0; i < shown.size(); ++i) sort(shown[i], entries[i]);
  reached_ = std::move(still);
}

void WallNetwork::logWhatReachedTheWall() {
  for (const NetLine& line : reached_.lines) {
    if (line.placed != 0) {
      std::time_t sent = line.time;
      std::tm utc{};
      ::gmtime_r(&sent, &utc);
      char date[32];
      std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &utc);
      log_("net: from " + formatFtnAddress(line.from) + ", MSGID " + line.msgid + " is dated " +
           date + " UTC, " + std::to_string(line.time - line.placed) +
           " s ahead of this board's clock when it came; placed as arrived then");
    }
    log_("net: on the wall from " + formatFtnAddress(line.from) + ": " + line.author + ": " +
         line.text);
  }
  if (reached_.more > 0) {
    log_("net: " + count(reached_.more, "more line", "more lines") +
         " from the network went into the history");
  }
  if (reached_.cut) {
    int waiting = state_->waitingCount();
    if (waiting > 0) {
      log_("net: " + count(waiting, "line waits", "lines wait") +
           " for the wall until the next run");
    }
  }
  reached_ = Reached{};
}

void WallNetwork::placeLinesDatedAhead(std::vector<NetLine>& lines) {
  // Another board's clock is not this one's: a line dated ahead of it would
  // sit above every line of this wall, local ones too, until the clock
  // caught up (a packet dated 2106 for 80 years). A few minutes' difference
  // is the boards' clocks and stays as it is; more, and the line is placed
  // as if it came now. The wall entry's own time is what the wall sorts and
  // shows, so that is the time it gets; the history keeps the time it was
  // sent with. Decided once, as it arrives: a merge done again after a
  // crash gives the same entry, which the wall then holds once.
  auto now = static_cast<uint32_t>(std::time(nullptr));
  for (NetLine& line : lines) {
    if (line.time > now && line.time - now > kClockMargin) line.placed = now;
  }
}

std::vector<NetLine> WallNetwork::takeOwnLinesBack(std::vector<NetLine>& lines,
                                                   const std::string& packet,
                                                   PollSummary& summary) {
  // This wall's own lines come back from the board; they are in the history
  // already. A line under this wall's address that is not one of them, as it
  // was sent, is another's forgery: it never shows here.
  std::vector<NetLine> others;
  for (NetLine& line : lines) {
    if (line.from != settings_.address) {
      others.push_back(std::move(line));
      continue;
    }
    ++summary.duplicates;
    auto difference = state_->differenceFromStored(line);
    if (!difference) {
      log_("net: packet " + packet + ", MSGID " + line.msgid +
           " is this wall's address, but not a line it sent (or still holds); dropped");
    } else if (!difference->empty()) {
      log_("net: packet " + packet + ", MSGID " + line.msgid +
           " is one of this wall's lines, with " + *difference + " than it was sent with; dropped");
    }
  }
  return others;
}

bool WallNetwork::finishBatch(PollSummary& summary) {
  if (!state_->inBatch()) return true;
  int limit = keepGoing ? std::max(1, mergePartLines) : -1;
  std::string error;
  // The first part commits what the batch read, whatever the time: every
  // run puts some of a backlog on the wall. The parts after it merge lines
  // stored for good already: when one fails, the rest waits, and the
  // packets may go.
  for (bool first = true;; first = false) {
    if (!first) {
      if (!keepGoing()) {
        reached_.cut = true;
        return true;
      }
      if (!state_->beginBatch(error)) {
        summary.ok = false;
        log_("net: the network database cannot be written now (" + error +
             "); the lines read wait for the wall until the next run");
        return true;
      }
    }
    bool committed = false, lost = false;
    int taken = 0;
    bool placed = putWaitingOnWall(summary, limit, taken, committed, lost);
    if (lost) {
      summary.ok = false;
      return !first;
    }
    if (!committed && !state_->commitBatch(error)) {
      summary.ok = false;
      log_("net: what was read could not be stored: " + error);
      return !first;
    }
    if (!placed) {
      summary.ok = false;
      return true;
    }
    if (limit < 0 || taken < limit) return true;
  }
}

PollSummary WallNetwork::poll() {
  PollSummary summary;
  reached_ = Reached{};
  std::string error;
  if (!state_->beginBatch(error) || !prepareBatch(error)) {
    state_->abandonBatch();
    summary.ok = false;
    log_("net: the network database cannot be written now (" + error +
         "); the packets are left for the next run");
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
           "); the packets are left for the next run");
      return PacketTaken::kLater;
    }
    std::vector<uint8_t> bytes;
    bool tooLarge = false;
    std::string name = path.substr(path.find_last_of(files::kPathSeparators) + 1);
    if (!readBoundedFile(path, kPacketLimit, bytes, tooLarge, error)) {
      if (!tooLarge) {
        summary.ok = false;
        log_("net: packet " + name + " cannot be read: " + error + "; left for the next run");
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
    std::vector<NetLine> lines = takeOwnLinesBack(read.lines, name, summary);
    placeLinesDatedAhead(lines);
    int fresh = 0, duplicates = 0;
    std::vector<std::string> altered;
    if (!state_->storeReceived(lines, fresh, duplicates, error, &altered)) {
      summary.ok = false;
      log_("net: packet " + name + " could not be stored: " + error + "; left for the next run");
      return PacketTaken::kLater;
    }
    for (const std::string& which : altered) {
      log_("net: packet " + name + ", MSGID " + which +
           " than the line first seen under it; dropped, the first one stays");
    }
    ++summary.packets;
    summary.received += fresh;
    summary.duplicates += duplicates;
    summary.refused += static_cast<int>(read.refused.size());
    for (const std::string& why : read.skipped) log_("net: packet " + name + ", " + why);
    summary.skipped += static_cast<int>(read.skipped.size());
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
  std::vector<std::string> packetDirs;
  if (!settings_.packets.empty()) packetDirs.push_back(settings_.packets);
  OutboundRead outbound = readOutbound(
      pointFlowBase(settings_.outbound, settings_.mainZone, settings_.address), packetDirs, take,
      [this](const std::string& line) { log_("net: " + line); }, busyWaitMilliseconds,
      [&] { return finishBatch(summary); }, keepGoing);
  if (outbound.stopped) summary.stopped = true;
  bool packetsLeft = summary.stopped;
  // Lines stored by an earlier run that could not reach the wall then, and
  // the batch's own work when no packet came.
  if (state_->inBatch()) finishBatch(summary);
  if (reached_.cut) summary.stopped = true;
  logWhatReachedTheWall();
  if (packetsLeft) log_("net: the rest of the packets wait for the next run");
  if (outbound.busy) {
    summary.busy = true;
    log_("net: the outbound for the point is busy; the next run reads it");
  }
  if (!outbound.error.empty()) {
    summary.ok = false;
    log_("net: " + outbound.error);
  }
  // No later run reads them either, until the settings name their directory.
  if (outbound.outside.count > 0) {
    summary.ok = false;
    if (!outsideLogged_) {
      log_("net: " +
           packetsOutsideAdvice(outbound.outside, settings_.packets, netSettingsPath(modulePath_)));
    }
    outsideLogged_ = true;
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

void WallNetwork::setFilter(const board::ModerationRules& rules) {
  setFilter([rules](const NetLine& line, const board::WallEntry& shown) {
    return checkIncomingLine(rules, line.author, authorOf(shown), line.text).logLine;
  });
}

}  // namespace ftn
