#include "ftn/net_state.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "files/file_io.h"

namespace ftn {

namespace {

// The write-ahead log is cut back to this after a checkpoint, so that one
// large poll does not leave a large file behind.
constexpr int kWalLimitBytes = 1024 * 1024;

const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS seen(msgid TEXT PRIMARY KEY, first_seen INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS queue(msgid TEXT PRIMARY KEY, text BLOB NOT NULL,"
    " author BLOB NOT NULL, time INTEGER NOT NULL, template INTEGER NOT NULL,"
    " queued_at INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS history(id INTEGER PRIMARY KEY, msgid TEXT NOT NULL UNIQUE,"
    " direction TEXT NOT NULL, text BLOB NOT NULL, author BLOB NOT NULL, board BLOB NOT NULL,"
    " origin TEXT NOT NULL, time INTEGER NOT NULL, template INTEGER NOT NULL,"
    " at INTEGER NOT NULL, on_wall INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS board_names(name TEXT PRIMARY KEY, board TEXT NOT NULL);"
    // The lines waiting for the wall are few among many: found by index, in
    // the order stored. The others serve the pruning and the search for a
    // wall line in the history.
    "CREATE INDEX IF NOT EXISTS history_waiting ON history(on_wall, direction);"
    "CREATE INDEX IF NOT EXISTS history_at ON history(at);"
    "CREATE INDEX IF NOT EXISTS history_time ON history(time);"
    // Saves of the wall file that may not have happened, with what the
    // history said of each line the save changes before it (see markPlacing).
    "CREATE TABLE IF NOT EXISTS placing(msgid TEXT PRIMARY KEY, temporary TEXT NOT NULL,"
    " was INTEGER NOT NULL);";

// One prepared statement: its own, finalized when it goes, or one of the
// state's kept statements, reset and its values cleared when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db), owned_(true) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  Statement(sqlite3* db, sqlite3_stmt* kept) : db_(db), stmt_(kept) {}
  ~Statement() {
    if (owned_) {
      sqlite3_finalize(stmt_);
    } else if (stmt_ != nullptr) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return stmt_ != nullptr; }
  Statement& text(int index, const std::string& value) {
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& blob(int index, const std::string& value) {
    sqlite3_bind_blob(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& integer(int index, int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int step() { return stmt_ == nullptr ? SQLITE_ERROR : sqlite3_step(stmt_); }
  // Ready to step again, the parameters still bound.
  void reset() { sqlite3_reset(stmt_); }
  int64_t column(int index) { return sqlite3_column_int64(stmt_, index); }
  std::string columnBytes(int index) {
    const void* data = sqlite3_column_blob(stmt_, index);
    int size = sqlite3_column_bytes(stmt_, index);
    return data == nullptr
               ? std::string()
               : std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
  }
  std::string message() const { return sqlite3_errmsg(db_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool owned_ = false;
};

// A write transaction (BEGIN IMMEDIATE: the write lock is taken at once, so
// that no two nodes both read the serial or the queue and then write);
// rolled back unless committed. Inside a batch it is a savepoint of the
// batch's transaction: committing it keeps its changes for the batch's
// commit, and a failure takes back only its own.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db), nested_(sqlite3_get_autocommit(db) == 0) {
    begun_ = sqlite3_exec(db, nested_ ? "SAVEPOINT call" : "BEGIN IMMEDIATE", nullptr, nullptr,
                          nullptr) == SQLITE_OK;
  }
  ~Transaction() {
    if (!begun_) return;
    sqlite3_exec(db_, nested_ ? "ROLLBACK TO call; RELEASE call" : "ROLLBACK", nullptr, nullptr,
                 nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool begun() const { return begun_; }
  bool commit() {
    if (!begun_) return false;
    begun_ = false;
    return sqlite3_exec(db_, nested_ ? "RELEASE call" : "COMMIT", nullptr, nullptr, nullptr) ==
           SQLITE_OK;
  }

 private:
  sqlite3* db_;
  bool nested_;
  bool begun_ = false;
};

// Steps statement once for each line with the line's MSGID as ?1 (any other
// parameter as bound before); false at the first step that fails.
bool stepForEachMsgid(Statement& statement, const std::vector<NetLine>& lines) {
  for (const NetLine& line : lines) {
    if (statement.text(1, line.msgid).step() != SQLITE_DONE) return false;
    statement.reset();
  }
  return true;
}

// A history row's line, from the columns msgid, text, author, board,
// origin, time, template, placed (in that order, from the first).
NetLine historyLine(Statement& row) {
  NetLine line;
  line.msgid = row.columnBytes(0);
  line.text = row.columnBytes(1);
  line.author = row.columnBytes(2);
  line.boardName = row.columnBytes(3);
  if (auto from = parseFtnAddress(row.columnBytes(4))) line.from = *from;
  line.time = static_cast<uint32_t>(row.column(5));
  line.templateIndex = static_cast<int8_t>(row.column(6));
  line.placed = static_cast<uint32_t>(row.column(7));
  return line;
}

std::string serialHex(uint32_t serial) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", serial);
  return text;
}

// 32 bits from the kernel's random source; false when it gives none.
bool randomSerial(uint32_t& serial) {
  for (;;) {
    ssize_t got = ::getrandom(&serial, sizeof serial, 0);
    if (got == static_cast<ssize_t>(sizeof serial)) return true;
    if (got < 0 && errno != EINTR) return false;
  }
}

#ifdef _WIN32
// SQLite's POSIX files refuse a link at the database, its -wal and its -shm
// (SQLITE_OPEN_NOFOLLOW, O_NOFOLLOW); its Windows files follow one. This VFS,
// over Windows' own, refuses a database whose file or -wal or -shm is a link
// or a junction before SQLite opens any of them, and a -wal or journal that
// is one when it is opened later. SQLite opens the -shm itself, past the VFS,
// so it is looked at with the database.
sqlite3_vfs* windowsVfs = nullptr;
sqlite3_vfs noFollowVfs{};

bool isLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int openNoFollow(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                 int* outFlags) {
  if (name != nullptr) {
    std::string path = name;
    bool refused = isLink(path);
    if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
      refused = refused || isLink(path + "-wal") || isLink(path + "-shm");
    }
    if (refused) {
      file->pMethods = nullptr;
      return SQLITE_CANTOPEN;
    }
  }
  return windowsVfs->xOpen(windowsVfs, name, file, flags, outFlags);
}

// The VFS's name, registered on first use; null (SQLite's default) when
// SQLite has none to wrap.
const char* noFollowVfsName() {
  static const char* const name = []() -> const char* {
    windowsVfs = sqlite3_vfs_find(nullptr);
    if (windowsVfs == nullptr) return nullptr;
    noFollowVfs = *windowsVfs;
    noFollowVfs.pNext = nullptr;
    noFollowVfs.zName = "murivex-nofollow";
    noFollowVfs.xOpen = openNoFollow;
    return sqlite3_vfs_register(&noFollowVfs, 0) == SQLITE_OK ? noFollowVfs.zName : nullptr;
  }();
  return name;
}
#else
const char* noFollowVfsName() {
  return nullptr;  // SQLite's own: it refuses the links itself
}
#endif

}  // namespace

std::unique_ptr<NetState> NetState::open(const std::string& path, std::string& error,
                                         int busyMilliseconds) {
  // Made here when missing, so that a database first opened by root belongs
  // to the directory's owner; SQLite gives its -wal and -shm the database's.
  if (int fd = files::openCreating(path, O_RDONLY, 0644); fd >= 0) ::close(fd);
  sqlite3* db = nullptr;
  int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, noFollowVfsName()) != SQLITE_OK) {
    error = "the network database '" + path +
            "' cannot be opened: " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, busyMilliseconds);
  std::unique_ptr<NetState> state(new NetState(db));
  if (!state->setUp(busyMilliseconds, error)) {
    error = "the network database '" + path + "': " + error;
    return nullptr;
  }
  return state;
}

// The door's first visit and the first poll after a wall is linked open the
// new database at the same moment, each in its own process. SQLite answers
// some of those meetings with "database is locked" at once, without waiting
// in its busy handler: switching a new file to WAL while another reads it, a
// schema read that must become a write while another writes. And two that
// both find a history column missing would both add it. So the tables and
// columns are made in one IMMEDIATE transaction (one process at a time, the
// others waiting), and a set-up that met another is tried again, for as long
// as a statement would wait, instead of leaving the visit without a network.
// Whether the database holds every table, index and column already: then
// nothing is to be made, and no write lock is taken (a node in its batch
// holds one; another opening the state must not wait on it for nothing).
bool NetState::isSetUp() {
  Statement objects(db_,
                    "SELECT count(*) FROM sqlite_master WHERE name IN ('meta', 'seen', 'queue', "
                    "'history', 'board_names', 'history_waiting', 'history_at', 'history_time', "
                    "'placing', 'history_first')");
  if (objects.step() != SQLITE_ROW || objects.column(0) != 10) return false;
  Statement columns(db_, "SELECT placed, entry, first, offers FROM history LIMIT 0");
  Statement queued(db_, "SELECT first FROM queue LIMIT 0");
  return columns.ok() && queued.ok();
}

bool NetState::setUp(int busyMilliseconds, std::string& error) {
  if (isSetUp() && exec("PRAGMA synchronous=FULL", error)) {
    std::string walLimit = "PRAGMA journal_size_limit=" + std::to_string(kWalLimitBytes);
    return exec(walLimit.c_str(), error);
  }
  error.clear();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMilliseconds);
  std::string walLimit = "PRAGMA journal_size_limit=" + std::to_string(kWalLimitBytes);
  for (int attempt = 0;; ++attempt) {
    int code = SQLITE_OK;
    if (exec("PRAGMA journal_mode=WAL", error) && exec("PRAGMA synchronous=FULL", error) &&
        exec(walLimit.c_str(), error)) {
      Transaction transaction(db_);
      if (transaction.begun() && exec(kSchema, error) &&
          addColumn("history", "placed INTEGER", error) &&
          addColumn("history", "entry BLOB", error) && addColumn("history", "first TEXT", error) &&
          addColumn("history", "offers INTEGER", error) &&
          addColumn("queue", "first TEXT", error) &&
          exec("CREATE INDEX IF NOT EXISTS history_first ON history(first)", error) &&
          transaction.commit()) {
        return true;
      }
      code = sqlite3_errcode(db_) & 0xff;  // before the rollback answers
      if (error.empty()) error = sqlite3_errmsg(db_);
    } else {
      code = sqlite3_errcode(db_) & 0xff;
    }
    // A commit that failed leaves its transaction open.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) ||
        std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    error.clear();
    // A few milliseconds, growing, so that the processes that met do not
    // meet again at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 5 * std::min(attempt, 9)));
  }
}

NetState::~NetState() {
  if (batch_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

// Columns the tables gained after their first release, added to a database
// made before them: in the history placed (the time a line dated ahead shows
// at), entry (the wall entry a received line was merged as), first (a
// received line's identity when a later offer brought it) and offers (how
// often this wall has offered its own line); in the queue first (a later
// offer's identity).
bool NetState::addColumn(const std::string& table, const std::string& column, std::string& error) {
  std::string name = column.substr(0, column.find(' '));
  Statement probe(db_, ("SELECT " + name + " FROM " + table + " LIMIT 0").c_str());
  if (probe.ok()) return true;
  return exec(("ALTER TABLE " + table + " ADD COLUMN " + column).c_str(), error);
}

sqlite3_stmt* NetState::cached(const char* sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) return found->second;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) return nullptr;
  statements_.emplace(sql, statement);
  return statement;
}

bool NetState::atomically(const std::function<bool()>& work, std::string& error) {
  Transaction transaction(db_);
  if (!transaction.begun()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  if (!work()) return false;
  if (!transaction.commit()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool NetState::beginBatch(std::string& error) {
  if (batch_) return true;
  if (!exec("BEGIN IMMEDIATE", error)) return false;
  batch_ = true;
  return true;
}

bool NetState::commitBatch(std::string& error) {
  if (!batch_) return true;
  batch_ = false;
  if (exec("COMMIT", error)) return true;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

void NetState::abandonBatch() {
  if (!batch_) return;
  batch_ = false;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool NetState::exec(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message != nullptr ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return false;
}

// A MSGID serial is 32 random bits, never one this address has given while
// this database kept it (the seen set holds every MSGID the wall gave, as
// long as the history keeps its line).
// Random, not counted from the clock: serials that follow the clock can be
// guessed, and a peer who sends a line under a guessed MSGID first makes
// every tosser and wall drop the real line as its duplicate. And a counter
// kept here starts again when the database is lost or an old backup comes
// back: a counter that runs ahead of the clock in a burst then gives the
// same serials again, and a clock alone gives one serial a second. A random
// serial repeats one given before the database was lost only by chance, one
// in 2^32 divided by the lines given (about one in 400,000 for a wall that
// sent 10,000), and needs nothing that could be lost with the database.
bool NetState::freshMsgid(const FtnAddress& own, std::string& msgid, std::string& error) {
  std::string prefix = formatFtnAddress(own) + " ";
  Statement given(db_, cached("SELECT 1 FROM seen WHERE msgid = ?1"));
  for (int attempt = 0; attempt < 64; ++attempt) {
    uint32_t serial = 0;
    if (!randomSerial(serial)) {
      error = std::string("no random serial for the MSGID: ") + std::strerror(errno);
      return false;
    }
    msgid = prefix + serialHex(serial);
    int status = given.text(1, msgid).step();
    given.reset();
    if (status == SQLITE_DONE) return true;
    if (status != SQLITE_ROW) {
      error = sqlite3_errmsg(db_);
      return false;
    }
  }
  error = "no unused MSGID serial found";
  return false;
}

bool NetState::queueLine(NetLine& line, const FtnAddress& own, std::string& error) {
  Transaction transaction(db_);
  if (!transaction.begun()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  auto now = static_cast<int64_t>(std::time(nullptr));
  line.from = own;
  Statement history(
      db_, cached("INSERT INTO history(msgid, direction, text, author, board, origin, time,"
                  " template, at, on_wall) VALUES(?1, 'sent', ?2, ?3, '', ?4, ?5, ?6, ?7, 1)"));
  bool ok = enqueue(line, own, now, error) &&
            history.text(1, line.msgid)
                    .blob(2, line.text)
                    .blob(3, line.author)
                    .text(4, formatFtnAddress(own))
                    .integer(5, line.time)
                    .integer(6, line.templateIndex)
                    .integer(7, now)
                    .step() == SQLITE_DONE &&
            transaction.commit();
  if (!ok && error.empty()) error = sqlite3_errmsg(db_);
  return ok;
}

bool NetState::enqueue(NetLine& line, const FtnAddress& own, int64_t now, std::string& error) {
  if (!freshMsgid(own, line.msgid, error)) return false;
  Statement seen(db_, cached("INSERT INTO seen(msgid, first_seen) VALUES(?1, ?2)"));
  Statement queue(db_, cached("INSERT INTO queue(msgid, text, author, time, template, queued_at,"
                              " first) VALUES(?1, ?2, ?3, ?4, ?5, ?6, nullif(?7, ''))"));
  bool ok = seen.text(1, line.msgid).integer(2, now).step() == SQLITE_DONE &&
            queue.text(1, line.msgid)
                    .blob(2, line.text)
                    .blob(3, line.author)
                    .integer(4, line.time)
                    .integer(5, line.templateIndex)
                    .integer(6, now)
                    .text(7, line.first)
                    .step() == SQLITE_DONE;
  if (!ok) error = sqlite3_errmsg(db_);
  return ok;
}

bool NetState::sendQueue(const std::function<bool(const std::vector<NetLine>&)>& send, int& sent,
                         std::string& error) {
  sent = 0;
  Transaction transaction(db_);
  if (!transaction.begun()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  Statement select(db_, cached("SELECT msgid, text, author, time, template, first FROM queue"
                               " ORDER BY queued_at, rowid"));
  std::vector<NetLine> lines;
  int status;
  while ((status = select.step()) == SQLITE_ROW) {
    NetLine line;
    line.msgid = select.columnBytes(0);
    line.text = select.columnBytes(1);
    line.author = select.columnBytes(2);
    line.time = static_cast<uint32_t>(select.column(3));
    line.templateIndex = static_cast<int8_t>(select.column(4));
    line.first = select.columnBytes(5);
    lines.push_back(std::move(line));
  }
  if (status != SQLITE_DONE) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  if (lines.empty()) return true;
  if (!send(lines)) return true;  // they stay queued; the caller said why
  Statement remove(db_, cached("DELETE FROM queue WHERE msgid = ?1"));
  if (!stepForEachMsgid(remove, lines)) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  // Should this commit fail after the packet went out, the lines go again
  // next time: the tosser's dupe check and every wall's MSGID check drop them.
  if (!transaction.commit()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  sent = static_cast<int>(lines.size());
  return true;
}

bool NetState::queueLaterOffers(const std::vector<int64_t>& after, const FtnAddress& own,
                                int& queued, std::string& error) {
  queued = 0;
  if (after.empty()) return true;
  Transaction transaction(db_);
  if (!transaction.begun()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  auto now = static_cast<int64_t>(std::time(nullptr));
  // Own lines still on the wall with an offer due: the n-th later offer
  // after[n - 1] seconds after the first. A clock set back holds them, one
  // set ahead sends them early: either way each goes at most once an entry.
  Statement due(db_, cached("SELECT msgid, text, author, time, template, coalesce(offers, 1), at"
                            " FROM history WHERE direction = 'sent' AND on_wall = 1"
                            " AND coalesce(offers, 1) <= ?1 ORDER BY id"));
  std::vector<std::pair<NetLine, int64_t>> lines;
  int status;
  due.integer(1, static_cast<int64_t>(after.size()));
  while ((status = due.step()) == SQLITE_ROW) {
    int64_t offers = due.column(5);
    if (due.column(6) + after[static_cast<std::size_t>(offers - 1)] > now) continue;
    NetLine line;
    line.first = due.columnBytes(0);
    line.text = due.columnBytes(1);
    line.author = due.columnBytes(2);
    line.time = static_cast<uint32_t>(due.column(3));
    line.templateIndex = static_cast<int8_t>(due.column(4));
    lines.emplace_back(std::move(line), offers);
  }
  if (status != SQLITE_DONE) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  Statement offered(db_, cached("UPDATE history SET offers = ?2 WHERE msgid = ?1"));
  for (auto& [line, offers] : lines) {
    if (!enqueue(line, own, now, error)) return false;
    bool ok = offered.text(1, line.first).integer(2, offers + 1).step() == SQLITE_DONE;
    offered.reset();
    if (!ok) {
      error = sqlite3_errmsg(db_);
      return false;
    }
  }
  if (!transaction.commit()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  queued = static_cast<int>(lines.size());
  return true;
}

int64_t NetState::oldestQueued() {
  Statement oldest(db_, cached("SELECT min(queued_at) FROM queue"));
  return oldest.step() == SQLITE_ROW ? oldest.column(0) : 0;
}

std::vector<NetState::OwnLine> NetState::ownLines(int limit) {
  Statement select(
      db_, cached("SELECT h.msgid, h.text, h.author, h.time, h.template, h.at,"
                  " coalesce(h.offers, 1), h.on_wall,"
                  " EXISTS(SELECT 1 FROM queue q WHERE q.msgid = h.msgid OR q.first = h.msgid)"
                  " FROM history h WHERE h.direction = 'sent' ORDER BY h.id DESC LIMIT ?1"));
  std::vector<OwnLine> lines;
  select.integer(1, limit);
  while (select.step() == SQLITE_ROW) {
    OwnLine own;
    own.line.msgid = select.columnBytes(0);
    own.line.text = select.columnBytes(1);
    own.line.author = select.columnBytes(2);
    own.line.time = static_cast<uint32_t>(select.column(3));
    own.line.templateIndex = static_cast<int8_t>(select.column(4));
    own.at = select.column(5);
    own.offers = static_cast<int>(select.column(6));
    own.onWall = select.column(7) == 1;
    own.queued = select.column(8) != 0;
    lines.push_back(std::move(own));
  }
  return lines;
}

int NetState::queuedCount() {
  Statement count(db_, cached("SELECT count(*) FROM queue"));
  return count.step() == SQLITE_ROW ? static_cast<int>(count.column(0)) : 0;
}

std::optional<std::string> NetState::differenceFromStored(const NetLine& line) {
  Statement stored(db_, cached("SELECT text, author, time, template, board, direction FROM history"
                               " WHERE msgid = ?1"));
  int status = stored.text(1, line.msgid).step();
  if (status == SQLITE_DONE) return std::nullopt;
  if (status != SQLITE_ROW) return std::string();  // unreadable: the duplicate it seems
  if (stored.columnBytes(0) != line.text) return "another text";
  if (stored.columnBytes(1) != line.author) return "another author";
  if (stored.column(2) != line.time) return "another time";
  if (stored.column(3) != line.templateIndex) return "another template number";
  // A sent line's board is this wall's own name, which the sysop may change.
  if (stored.columnBytes(5) == "received" && stored.columnBytes(4) != line.boardName) {
    return "another board name";
  }
  return std::string();
}

bool NetState::storeReceived(const std::vector<NetLine>& lines, int& fresh, int& duplicates,
                             std::string& error, std::vector<std::string>* altered) {
  fresh = 0;
  duplicates = 0;
  Transaction transaction(db_);
  if (!transaction.begun()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  auto now = static_cast<int64_t>(std::time(nullptr));
  Statement seen(db_, cached("INSERT OR IGNORE INTO seen(msgid, first_seen) VALUES(?1, ?2)"));
  Statement history(
      db_, cached("INSERT INTO history(msgid, direction, text, author, board, origin, time,"
                  " template, at, on_wall, placed, first) VALUES(?1, 'received', ?2, ?3, ?4, ?5,"
                  " ?6, ?7, ?8, 0, nullif(?9, 0), nullif(?10, ''))"));
  // A line is known by its first offer: the first MSGID itself, or a line
  // that an earlier later offer brought.
  Statement known(db_, cached("SELECT 1 FROM history WHERE msgid = ?1 OR first = ?1"));
  for (const NetLine& line : lines) {
    if (seen.text(1, line.msgid).integer(2, now).step() != SQLITE_DONE) {
      error = sqlite3_errmsg(db_);
      return false;
    }
    seen.reset();
    if (sqlite3_changes(db_) == 0) {
      ++duplicates;
      if (altered != nullptr) {
        auto difference = differenceFromStored(line);
        if (difference && !difference->empty()) altered->push_back(line.msgid + ": " + *difference);
      }
      continue;
    }
    int status = known.text(1, line.first.empty() ? line.msgid : line.first).step();
    known.reset();
    if (status == SQLITE_ROW) {
      ++duplicates;  // another offer of a line this wall has
      continue;
    }
    if (status != SQLITE_DONE) {
      error = sqlite3_errmsg(db_);
      return false;
    }
    if (history.text(1, line.msgid)
            .blob(2, line.text)
            .blob(3, line.author)
            .blob(4, line.boardName)
            .text(5, formatFtnAddress(line.from))
            .integer(6, line.time)
            .integer(7, line.templateIndex)
            .integer(8, now)
            .integer(9, line.placed)
            .text(10, line.first)
            .step() != SQLITE_DONE) {
      error = sqlite3_errmsg(db_);
      return false;
    }
    history.reset();
    ++fresh;
  }
  if (!transaction.commit()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

const char* const NetState::kWaitingQuery =
    "SELECT msgid, text, author, board, origin, time, template, placed FROM history"
    " WHERE direction = 'received' AND on_wall = 0 ORDER BY id LIMIT ?1";

std::vector<NetLine> NetState::waitingForWall(int limit) {
  Statement select(db_, cached(kWaitingQuery));
  select.integer(1, limit);
  std::vector<NetLine> lines;
  while (select.step() == SQLITE_ROW) lines.push_back(historyLine(select));
  return lines;
}

int NetState::waitingCount() {
  Statement count(db_, cached("SELECT count(*) FROM history"
                              " WHERE direction = 'received' AND on_wall = 0"));
  return count.step() == SQLITE_ROW ? static_cast<int>(count.column(0)) : 0;
}

std::vector<NetState::ShownLine> NetState::linesOnWall() {
  Statement select(db_, cached("SELECT msgid, text, author, board, origin, time, template, placed,"
                               " id, direction, entry FROM history WHERE on_wall = 1"));
  std::vector<ShownLine> lines;
  while (select.step() == SQLITE_ROW) {
    lines.push_back(ShownLine{select.column(8), select.columnBytes(9) == "sent",
                              historyLine(select), select.columnBytes(10)});
  }
  return lines;
}

bool NetState::historyHolds(const std::string& text, uint32_t time,
                            const std::function<bool(const ShownLine& known)>& same) {
  Statement select(db_, cached("SELECT msgid, text, author, board, origin, time, template, placed,"
                               " id, direction, entry FROM history WHERE time = ?1 AND text = ?2"));
  select.integer(1, time).blob(2, text);
  while (select.step() == SQLITE_ROW) {
    ShownLine known{select.column(8), select.columnBytes(9) == "sent", historyLine(select),
                    select.columnBytes(10)};
    if (same(known)) return true;
  }
  return false;
}

int64_t NetState::linkedSince() {
  Statement select(db_, cached("SELECT value FROM meta WHERE key = 'linked_since'"));
  return select.step() == SQLITE_ROW ? select.column(0) : 0;
}

void NetState::noteLinkedSince(int64_t since) {
  Statement note(db_, cached("INSERT OR IGNORE INTO meta(key, value) VALUES('linked_since', ?1)"));
  note.integer(1, since).step();
}

bool NetState::markPlacing(const std::vector<NetLine>& lines, const std::string& temporary,
                           std::string& error) {
  Transaction transaction(db_);
  Statement note(db_, cached("INSERT OR REPLACE INTO placing(msgid, temporary, was)"
                             " SELECT msgid, ?2, on_wall FROM history WHERE msgid = ?1"));
  note.text(2, temporary);
  if (!transaction.begun() || !stepForEachMsgid(note, lines) || !transaction.commit()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool NetState::markPushedOff(const std::vector<int64_t>& ids, std::string& error) {
  if (ids.empty()) return true;
  Transaction transaction(db_);
  Statement mark(db_, cached("UPDATE history SET on_wall = 3 WHERE id = ?1"));
  bool ok = transaction.begun();
  for (std::size_t i = 0; ok && i < ids.size(); ++i) {
    ok = mark.integer(1, ids[i]).step() == SQLITE_DONE;
    mark.reset();
  }
  if (!ok || !transaction.commit()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool NetState::unmarkPlacing(const std::string& temporary, std::string& error) {
  Transaction transaction(db_);
  Statement restore(db_, cached("UPDATE history SET on_wall = (SELECT was FROM placing"
                                " WHERE placing.msgid = history.msgid) WHERE msgid IN"
                                " (SELECT msgid FROM placing WHERE temporary = ?1)"));
  Statement forget(db_, cached("DELETE FROM placing WHERE temporary = ?1"));
  if (!transaction.begun() || restore.text(1, temporary).step() != SQLITE_DONE ||
      forget.text(1, temporary).step() != SQLITE_DONE || !transaction.commit()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool NetState::settlePlacements(std::string& error) {
  std::vector<std::string> saves;
  {
    Statement select(db_, cached("SELECT DISTINCT temporary FROM placing"));
    while (select.step() == SQLITE_ROW) saves.push_back(select.columnBytes(0));
  }
  for (const std::string& temporary : saves) {
    struct stat st {};
    if (::lstat(temporary.c_str(), &st) == 0) {
      // Killed before the rename: the wall never showed what was marked.
      if (!unmarkPlacing(temporary, error)) return false;
      if (S_ISREG(st.st_mode)) ::unlink(temporary.c_str());
      continue;
    }
    Statement forget(db_, cached("DELETE FROM placing WHERE temporary = ?1"));
    if (forget.text(1, temporary).step() != SQLITE_DONE) {
      error = sqlite3_errmsg(db_);
      return false;
    }
  }
  return true;
}

bool NetState::prune(int64_t before, std::string& error) {
  Transaction transaction(db_);
  // A line goes once both its stored time and its own date are older: one
  // dated ahead was placed as it arrived and may show long after, and sent
  // again unknown it would be placed anew and show twice. A line still
  // waiting for the wall stays.
#define MURIVEX_PRUNABLE " WHERE at < ?1 AND time < ?1 AND on_wall != 0"
  Statement history(db_, cached("DELETE FROM history" MURIVEX_PRUNABLE));
  // A MSGID goes with its history line (every MSGID seen has one).
  Statement seen(
      db_,
      cached("DELETE FROM seen WHERE msgid IN (SELECT msgid FROM history" MURIVEX_PRUNABLE ")"));
#undef MURIVEX_PRUNABLE
  if (!transaction.begun() || seen.integer(1, before).step() != SQLITE_DONE ||
      history.integer(1, before).step() != SQLITE_DONE || !transaction.commit()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

std::string NetState::queryPlan(const char* sql) {
  std::string plan;
  Statement explain(db_, (std::string("EXPLAIN QUERY PLAN ") + sql).c_str());
  while (explain.step() == SQLITE_ROW) plan += explain.columnBytes(3) + "\n";
  return plan;
}
bool NetState::markOnWall(const std::vector<NetLine>& lines, std::string& error) {
  return markFate(lines, 1, error);
}

bool NetState::markMerged(const std::vector<NetLine>& lines,
                          const std::vector<std::string>& entries, const std::vector<bool>& kept,
                          std::string& error) {
  Transaction transaction(db_);
  Statement mark(db_, cached("UPDATE history SET on_wall = ?2, entry = ?3 WHERE msgid = ?1"));
  bool ok = transaction.begun();
  for (std::size_t i = 0; ok && i < lines.size(); ++i) {
    ok = mark.text(1, lines[i].msgid).integer(2, kept[i] ? 1 : 3).blob(3, entries[i]).step() ==
         SQLITE_DONE;
    mark.reset();
  }
  if (!ok || !transaction.commit()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool NetState::markWithheld(const std::vector<NetLine>& lines, std::string& error) {
  return markFate(lines, 2, error);
}

bool NetState::markFate(const std::vector<NetLine>& lines, int onWall, std::string& error) {
  Transaction transaction(db_);
  Statement mark(db_, cached("UPDATE history SET on_wall = ?2 WHERE msgid = ?1"));
  mark.integer(2, onWall);
  if (!stepForEachMsgid(mark, lines) || !transaction.commit()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool NetState::boardNameHolders(const std::vector<BoardName>& names, const BoardName& own,
                                std::vector<FtnAddress>& holders, std::string& error) {
  holders.clear();
  Transaction transaction(db_);
  Statement ownClaim(db_, cached("INSERT OR REPLACE INTO board_names(name, board) VALUES(?1, ?2)"));
  Statement claim(db_, cached("INSERT OR IGNORE INTO board_names(name, board) VALUES(?1, ?2)"));
  Statement holder(db_, cached("SELECT board FROM board_names WHERE name = ?1"));
  bool ok = transaction.begun() &&
            ownClaim.blob(1, own.name).text(2, formatFtnAddress(own.board)).step() == SQLITE_DONE;
  for (std::size_t i = 0; ok && i < names.size(); ++i) {
    ok = claim.blob(1, names[i].name).text(2, formatFtnAddress(names[i].board)).step() ==
             SQLITE_DONE &&
         holder.blob(1, names[i].name).step() == SQLITE_ROW;
    if (!ok) break;
    auto address = parseFtnAddress(holder.columnBytes(0));
    holders.push_back(address ? *address : FtnAddress{});
    claim.reset();
    holder.reset();
  }
  if (!ok || !transaction.commit()) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

}  // namespace ftn
