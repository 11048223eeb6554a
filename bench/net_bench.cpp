// net_bench: what the linked wall costs as its history grows.
//
// - A poll of many one-line packets (1,000 by default): its time and the
//   syncs (fsync and fdatasync calls, counted here) it pays, on an empty
//   history and on one of 50,000 lines dated within the days the state
//   keeps. The same program built from an older commit measures that
//   commit's poll (scripts/bench --net does both).
// - The door's first screen: the real wallmodule at a pseudo-terminal, the
//   time until the wall has arrived, for a wall without the link, with the
//   link on an empty history and with 50,000 lines of history.
// - A simulated year of traffic, 100 lines a day, pruned by the default age:
//   the state's size on disk as the days pass.
// - The visit's network budget: the real wallmodule with a backlog of
//   5,000-line packets in the point's outbound (none to 400,000 lines), left
//   with Q at its first screen or hung up on a second after it: the time
//   from Q or the hang-up to the door's end, the bytes of its log, and what
//   it took in and left for the next run, which together must be the whole
//   backlog.
//
// Each figure comes with the work it stands for: the packets the poll read,
// the new lines it stored and the history it left, the bytes of the first
// screen. A run that did less than its whole work (a packet not read, a line
// not new, history pruned away, a door that never showed its wall) is no
// measurement: it says so and the program exits with 1.
//
// Usage: net_bench [--poll-only | --budget-only] [--packets=N]. Built with
// MURIVEX_NET_BASELINE (against an older commit's ftn/) it measures the poll
// alone.
#include <dlfcn.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ftn/net_state.h"
#include "ftn/outbound.h"
#include "ftn/packet.h"
#include "ftn/wall_network.h"
// The visits' helpers moved with the visit's folder; an older commit built
// as the baseline has them where it kept them.
#if __has_include("module/tests/visits/heavy_screens.h")
#include "module/tests/visits/heavy_screens.h"
#include "module/tests/visits/recorded_visit.h"
#else
#include "wall/tests/visits/heavy_screens.h"
#include "wall/tests/visits/recorded_visit.h"
#endif
#include "pty_visit.h"

#ifdef MURIVEX_NET_BASELINE
// The baseline's ftn/ is from before every layer had a namespace: its names
// are global. Naming them here as ftn:: lets this one file build against
// both, with no copy of the bench to keep in step.
namespace ftn {
using ::FtnAddress;
using ::kPacketLimit;
using ::NetLine;
using ::NetSettings;
using ::NetState;
using ::PacketEnds;
using ::pointFlowBase;
using ::PollSummary;
using ::WallNetwork;
using ::writePacket;
}  // namespace ftn
#endif

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
long syncs = 0;

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// Every sync of the process, SQLite's included, passes through these.
extern "C" int fsync(int fd) {
  static auto next = real<int (*)(int)>("fsync");
  ++syncs;
  return next(fd);
}
extern "C" int fdatasync(int fd) {
  static auto next = real<int (*)(int)>("fdatasync");
  ++syncs;
  return next(fd);
}

namespace {

// Ends the run as no measurement, saying why.
[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "net_bench: %s\n", why.c_str());
  std::exit(1);
}

const ftn::FtnAddress kPoint{21, 1, 101, 1};
const ftn::FtnAddress kBoard{21, 1, 101, 0};
const ftn::FtnAddress kOther{21, 1, 102, 1};

fs::path freshDir(const char* name) {
  fs::path dir = fs::temp_directory_path() /
                 (std::string("murivex-net-bench-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "in");
  fs::create_directories(dir / "pkt");
  return dir;
}

ftn::NetSettings settingsFor(const fs::path& dir) {
  ftn::NetSettings s;
  s.address = kPoint;
  s.board = kBoard;
  s.password = "doorB1";
  s.inbound = (dir / "in").string();
  s.outbound = (dir / "out").string();
  s.origin = "Bench Board";
  s.state = (dir / "WALL.SQLITE").string();
  s.log = (dir / "murivex.log").string();
  s.mainZone = 21;
#ifndef MURIVEX_NET_BASELINE
  // The flow file names the packets where a tosser leaves them; the poll
  // takes them from there only when the settings name that directory. The
  // baseline took them from wherever the flow file pointed.
  s.packets = (dir / "pkt").string();
#endif
  return s;
}

void writeSettingsFile(const fs::path& dir) {
  std::ofstream((dir / "WALL.NET").string())
      << "address = 21:1/101.1\nboard = 21:1/101\npassword = doorB1\ninbound = "
      << (dir / "in").string() << "\noutbound = " << (dir / "out").string()
      << "\norigin = Bench Board\n";
}

ftn::NetLine lineNumber(long n, uint32_t time) {
  ftn::NetLine line;
  char text[64];
  std::snprintf(text, sizeof text, "line %ld of the network", n);
  line.text = text;
  line.author = "Carol";
  line.time = time;
  line.templateIndex = 1;
  char msgid[40];
  std::snprintf(msgid, sizeof msgid, "21:1/102.1 %08lx", n);
  line.msgid = msgid;
  line.from = kOther;
  line.boardName = "Leaf B";
  return line;
}

// The history's lines are dated from 30 days back, a second apart: within the
// 90 days the state keeps by default, so that a poll keeps them all, as it
// keeps a board's last month.
constexpr long kHistoryAgeSeconds = 30L * 86400;
constexpr long kHistoryLines = 50000;

// lines of history, all shown on the wall and pushed off it since by newer
// ones, as a board that has run a while holds them.
void fillHistory(const ftn::NetSettings& settings, long lines) {
  if (lines == 0) return;
  std::string error;
  auto state = ftn::NetState::open(settings.state, error);
  auto first = static_cast<uint32_t>(std::time(nullptr) - kHistoryAgeSeconds);
  std::vector<ftn::NetLine> all;
  for (long n = 0; n < lines; ++n) {
    all.push_back(lineNumber(0x10000000 + n, first + static_cast<uint32_t>(n)));
  }
  int fresh = 0, duplicates = 0;
  if (!state || !state->storeReceived(all, fresh, duplicates, error) ||
      !state->markOnWall(all, error)) {
    fail("the history cannot be filled: " + error);
  }
  if (fresh != lines) {
    fail("the history took " + std::to_string(fresh) + " of its " + std::to_string(lines) +
         " lines");
  }
#ifndef MURIVEX_NET_BASELINE
  // The wall shows nine lines: a history holding all its lines as still
  // shown would have the measured poll mark them pushed off at once, which a
  // poll on a board that has run a while never does. The baseline kept no
  // such mark.
  std::vector<int64_t> shown;
  for (const ftn::NetState::ShownLine& line : state->linesOnWall()) shown.push_back(line.id);
  if (!state->markPushedOff(shown, error)) fail("the history cannot be pushed off: " + error);
#endif
  // Settled as on a board that has run a while: the write-ahead log copied
  // into the file, so that the poll measured does not pay for the filling.
  state.reset();
  sqlite3* db = nullptr;
  if (sqlite3_open(settings.state.c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
}

// packets packets of perPacket lines each, listed in the point's flow file
// as the tosser lists them; the lines numbered from 1 and a second apart.
// Packets of many lines hold short ones, so that 5,000 fit in the 1 MiB a
// packet may have.
void leavePackets(const fs::path& dir, long packets, uint32_t time, long perPacket = 1) {
  std::string base = ftn::pointFlowBase((dir / "out").string(), 21, kPoint);
  fs::create_directories(fs::path(base).parent_path());
  std::ofstream flow(base + ".hlo");
  long n = 0;
  for (long p = 0; p < packets; ++p) {
    std::vector<ftn::NetLine> lines;
    for (long i = 0; i < perPacket; ++i, ++n) {
      lines.push_back(lineNumber(n + 1, time + static_cast<uint32_t>(n)));
      if (perPacket > 1) {
        lines.back().text = std::to_string(n + 1);
        lines.back().author = "Cy";
      }
    }
    auto bytes = ftn::writePacket(ftn::PacketEnds{kBoard, kPoint, "doorB1"}, "MURIVEX.WALL",
                                  perPacket > 1 ? "B" : "Leaf B", lines, time);
    if (bytes.size() > ftn::kPacketLimit) fail("a packet of the backlog is larger than 1 MiB");
    char name[32];
    std::snprintf(name, sizeof name, "%08lx.pkt", p + 1);
    std::string path = (dir / "pkt" / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    flow << "^" << path << "\n";
  }
}

double cpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The rows of the state's history, or -1 when it cannot be read.
long historyRows(const std::string& state) {
  sqlite3* db = nullptr;
  long rows = -1;
  sqlite3_stmt* count = nullptr;
  if (sqlite3_open_v2(state.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT count(*) FROM history", -1, &count, nullptr) == SQLITE_OK &&
      sqlite3_step(count) == SQLITE_ROW) {
    rows = sqlite3_column_int64(count, 0);
  }
  sqlite3_finalize(count);
  sqlite3_close(db);
  return rows;
}

struct PollFigures {
  double seconds = 0;
  double cpu = 0;  // the process's processor time: the poll's work without its waits on the disk
  long syncs = 0;
  // The work done: packets read, new lines stored, the history's lines after.
  int packets = 0;
  int received = 0;
  long historyAfter = 0;
};

PollFigures measurePoll(long packets, long history) {
  fs::path dir = freshDir("poll");
  ftn::NetSettings settings = settingsFor(dir);
  fillHistory(settings, history);
  leavePackets(dir, packets, static_cast<uint32_t>(std::time(nullptr)) - 100000);
  std::vector<std::string> logged;
  PollFigures f;
  ftn::PollSummary summary;
  {
    ftn::WallNetwork network((dir / "WALL").string(), settings,
                             [&](const std::string& line) { logged.push_back(line); });
    if (!network.open()) {
      fail("the network state cannot be opened: " + (logged.empty() ? "" : logged.back()));
    }
    long before = syncs;
    double cpu = cpuSeconds();
    Clock::time_point start = Clock::now();
    summary = network.poll();
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.cpu = cpuSeconds() - cpu;
    f.syncs = syncs - before;
  }
  f.packets = summary.packets;
  f.received = summary.received;
  f.historyAfter = historyRows(settings.state);
  fs::remove_all(dir);
  // Anything short of every packet read, every line new and the history
  // kept whole measured a smaller poll than the one named.
  if (f.packets != packets || f.received != packets || f.historyAfter != history + packets) {
    std::string why = "the poll of " + std::to_string(packets) + " packets on " +
                      std::to_string(history) + " lines of history read " +
                      std::to_string(f.packets) + " packets and stored " +
                      std::to_string(f.received) + " new lines, leaving " +
                      std::to_string(f.historyAfter) + " lines of history; it is no measurement";
    for (const std::string& line : logged) why += "\n  log: " + line;
    fail(why);
  }
  return f;
}

struct DoorFigures {
  double seconds = 0;     // from the door's start until its wall has arrived
  std::size_t bytes = 0;  // what it sent until then
};

// One visit of the door; a door that never shows its wall, or a linked one
// that never took up its link (no state left, or its history not whole), did
// not do what is timed.
DoorFigures firstScreen(bool linked, long history) {
  fs::path dir = freshDir("door");
  placeVisit(dir, heavyScreens().front().visit, WALLMODULE);
  if (linked) {
    writeSettingsFile(dir);
    fillHistory(settingsFor(dir), history);
  }
  std::string program = (dir / "WALL").string();
  std::vector<std::string> args = {program, "--local", "--charset=cp437"};
  Visit visit = visitAtPty(dir, std::move(args));
  long rows = linked ? historyRows(settingsFor(dir).state) : 0;
  fs::remove_all(dir);
  std::string door = linked ? "the linked door on " + std::to_string(history) + " lines of history"
                            : "the door without the link";
  if (visit.firstScreenSeconds < 0) fail(door + " never showed its wall");
  if (rows != history) {
    fail(door + " left " + std::to_string(rows) + " lines of history (-1: no state)");
  }
  return {visit.firstScreenSeconds, visit.firstScreenBytes};
}

DoorFigures medianRun(std::vector<DoorFigures> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const DoorFigures& a, const DoorFigures& b) { return a.seconds < b.seconds; });
  return runs[runs.size() / 2];
}

#ifndef MURIVEX_NET_BASELINE
long fileBytes(const std::string& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<long>(size);
}

constexpr long kLinesPerPacket = 5000;

// The history's received lines, those still waiting for the wall among them,
// or -1 each when the state cannot be read.
struct Received {
  long lines = -1;
  long waiting = -1;
};
Received receivedRows(const std::string& state) {
  Received r;
  sqlite3* db = nullptr;
  sqlite3_stmt* count = nullptr;
  if (sqlite3_open_v2(state.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db,
                         "SELECT count(*), coalesce(sum(on_wall = 0), 0) FROM history"
                         " WHERE direction = 'received'",
                         -1, &count, nullptr) == SQLITE_OK &&
      sqlite3_step(count) == SQLITE_ROW) {
    r.lines = sqlite3_column_int64(count, 0);
    r.waiting = sqlite3_column_int64(count, 1);
  }
  sqlite3_finalize(count);
  sqlite3_close(db);
  return r;
}

struct BudgetFigures {
  double leftToEnd = 0;  // from Q (or the hang-up) to the door's end
  long logBytes = 0;
  long received = 0;  // lines the visit took into the history
  long waiting = 0;   // of them, lines it left waiting for the wall
  long packetsLeft = 0;
};

// One visit of the linked door with backlog lines waiting in 5,000-line
// packets, left with Q at its first screen or (hangUpAfter >= 0) hung up on.
// What it took in and the packets it left must make the whole backlog: a
// line lost or read twice is no measurement.
BudgetFigures budgetVisit(long backlog, double hangUpAfter) {
  fs::path dir = freshDir("budget");
  placeVisit(dir, heavyScreens().front().visit, WALLMODULE);
  writeSettingsFile(dir);
  std::ofstream((dir / "WALL.NET").string(), std::ios::app)
      << "packets = " << (dir / "pkt").string() << "\n";
  long packets = (backlog + kLinesPerPacket - 1) / kLinesPerPacket;
  leavePackets(dir, packets, static_cast<uint32_t>(std::time(nullptr)) - 100000, kLinesPerPacket);
  std::string program = (dir / "WALL").string();
  Visit visit = visitAtPty(dir, {program, "--local", "--charset=cp437"}, hangUpAfter);
  BudgetFigures f;
  f.leftToEnd = visit.wholeSeconds - visit.leftSeconds;
  f.logBytes = fileBytes((dir / "murivex.log").string());
  Received r = receivedRows(settingsFor(dir).state);
  f.received = r.lines;
  f.waiting = r.waiting;
  for (const auto& file : fs::directory_iterator(dir / "pkt")) {
    f.packetsLeft += file.path().extension() == ".pkt";
  }
  fs::remove_all(dir);
  std::string door = "the door with " + std::to_string(backlog) + " lines of backlog";
  if (visit.firstScreenSeconds < 0 || visit.leftSeconds < 0) fail(door + " never showed its wall");
  if (!visit.ended) fail(door + " never ended");
  if (backlog > 0 && r.lines < 0) fail(door + " left no network state");
  if (std::max(0L, f.received) + f.packetsLeft * kLinesPerPacket != backlog) {
    fail(door + " took " + std::to_string(f.received) + " lines in and left " +
         std::to_string(f.packetsLeft) + " packets: not its whole backlog");
  }
  return f;
}

void budgetFigures() {
  std::printf(
      "\nThe visit's network budget, a backlog of %ld-line packets (median of 3 runs each):\n",
      kLinesPerPacket);
  for (long backlog : {0L, 25000L, 50000L, 100000L, 200000L, 400000L}) {
    std::vector<BudgetFigures> quits, hangUps;
    for (int round = 0; round < 3; ++round) {
      quits.push_back(budgetVisit(backlog, -1));
      hangUps.push_back(budgetVisit(backlog, 1.0));
    }
    auto median = [](std::vector<BudgetFigures>& runs) {
      std::sort(runs.begin(), runs.end(), [](const BudgetFigures& a, const BudgetFigures& b) {
        return a.leftToEnd < b.leftToEnd;
      });
      return runs[runs.size() / 2];
    };
    BudgetFigures q = median(quits), h = median(hangUps);
    std::printf(
        "  %6ld lines: Q to the end %6.2f s, log %8ld bytes, %6ld lines taken in (%6ld of them"
        " waiting for the wall), %2ld packets left; hung up 1 s after the first screen: the end"
        " %5.2f s later\n",
        backlog, q.leftToEnd, q.logBytes, std::max(0L, q.received), std::max(0L, q.waiting),
        q.packetsLeft, h.leftToEnd);
  }
}

// 100 lines a day for a year. The rows of each simulated day are dated that
// day (the state dates what it stores by the clock, so the bench moves them
// back), then the state is pruned by the default age as a poll that day does.
void simulateYear() {
  fs::path dir = freshDir("year");
  ftn::NetSettings settings = settingsFor(dir);
  std::string error;
  auto state = ftn::NetState::open(settings.state, error);
  sqlite3* db = nullptr;
  if (!state || sqlite3_open(settings.state.c_str(), &db) != SQLITE_OK) {
    fail("the year's state cannot be opened: " + error);
  }
  const int64_t day = 86400;
  const int64_t keep = int64_t{ftn::NetSettings{}.keepDays} * day;
  const int64_t firstDay = 1600000000;
  long n = 0;
  std::printf("\nA simulated year, 100 lines a day, history kept %d days:\n",
              ftn::NetSettings{}.keepDays);
  for (int d = 1; d <= 365; ++d) {
    int64_t today = firstDay + d * day;
    std::vector<ftn::NetLine> lines;
    for (int i = 0; i < 100; ++i) lines.push_back(lineNumber(++n, static_cast<uint32_t>(today)));
    int fresh = 0, duplicates = 0;
    if (!state->beginBatch(error) || !state->storeReceived(lines, fresh, duplicates, error) ||
        !state->markOnWall(lines, error) || !state->commitBatch(error)) {
      fail("day " + std::to_string(d) + " of the year cannot be stored: " + error);
    }
    if (fresh != 100) {
      fail("day " + std::to_string(d) + " of the year took " + std::to_string(fresh) +
           " of its 100 lines");
    }
    std::string sql =
        "UPDATE history SET at = " + std::to_string(today) +
        " WHERE at > 1700000000; UPDATE seen SET first_seen = " + std::to_string(today) +
        " WHERE first_seen > 1700000000;";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      fail("day " + std::to_string(d) + " of the year cannot be dated: " + sqlite3_errmsg(db));
    }
    if (!state->prune(today - keep, error)) {
      fail("day " + std::to_string(d) + " of the year cannot be pruned: " + error);
    }
    if (d % 45 == 0 || d == 365) {
      long rows = historyRows(settings.state);
      // Past the days kept, a history that still grows was never pruned.
      if (rows < 0 || rows > (ftn::NetSettings{}.keepDays + 1) * 100L) {
        fail("on day " + std::to_string(d) + " of the year the history holds " +
             std::to_string(rows) + " lines (-1: unreadable): it was not pruned");
      }
      std::printf(
          "  day %3d: %6ld lines received, %5ld in the history, WALL.SQLITE %8ld bytes"
          " (its log %7ld)\n",
          d, n, rows, fileBytes(settings.state), fileBytes(settings.state + "-wal"));
    }
  }
  sqlite3_close(db);
  state.reset();
  fs::remove_all(dir);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  bool pollOnly = false;
  bool budgetOnly = false;
  long packets = 1000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--poll-only") == 0) pollOnly = true;
    if (std::strcmp(argv[i], "--budget-only") == 0) budgetOnly = true;
    if (std::strncmp(argv[i], "--packets=", 10) == 0) packets = std::atol(argv[i] + 10);
  }
  if (packets < 1)
    fail("--packets=" + std::to_string(packets) + ": a poll of no packets measures nothing");
#ifdef MURIVEX_NET_BASELINE
  (void)budgetOnly;
#else
  if (budgetOnly) {
    budgetFigures();
    return 0;
  }
#endif
  // Each poll five times, taking turns; the median run of each is shown.
  std::vector<PollFigures> runs[2];
  for (int round = 0; round < 5; ++round) {
    runs[0].push_back(measurePoll(packets, 0));
    runs[1].push_back(measurePoll(packets, kHistoryLines));
  }
  for (int which = 0; which < 2; ++which) {
    long history = which == 0 ? 0 : kHistoryLines;
    std::sort(runs[which].begin(), runs[which].end(),
              [](const PollFigures& a, const PollFigures& b) { return a.seconds < b.seconds; });
    PollFigures f = runs[which][runs[which].size() / 2];
    std::printf(
        "poll of %ld one-line packets, %5ld lines of history: %8.3f s (processor %.3f s),"
        " %5ld syncs; %d packets read, %d new lines, %ld lines of history after\n",
        packets, history, f.seconds, f.cpu, f.syncs, f.packets, f.received, f.historyAfter);
  }
#ifdef MURIVEX_NET_BASELINE
  (void)pollOnly;
#else
  if (pollOnly) return 0;
  // The three doors take turns, so that the machine's load falls on each alike.
  std::vector<DoorFigures> locals, empties, fulls;
  for (int round = 0; round < 31; ++round) {
    locals.push_back(firstScreen(false, 0));
    empties.push_back(firstScreen(true, 0));
    fulls.push_back(firstScreen(true, kHistoryLines));
  }
  std::printf("\nThe door's first screen (median of 31 runs each, taking turns):\n");
  DoorFigures local = medianRun(locals), empty = medianRun(empties), full = medianRun(fulls);
  std::printf("  without the link:                     %.4f s,          %zu bytes\n", local.seconds,
              local.bytes);
  std::printf("  linked, empty history:                %.4f s (%.2fx), %zu bytes\n", empty.seconds,
              empty.seconds / local.seconds, empty.bytes);
  std::printf("  linked, 50,000 lines of history:      %.4f s (%.2fx), %zu bytes\n", full.seconds,
              full.seconds / local.seconds, full.bytes);
  simulateYear();
  budgetFigures();
#endif
  return 0;
}
