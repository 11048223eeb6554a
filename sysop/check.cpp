/*
 * Gathers the problems of a module's settings, network, template and wall files and prints them
 * for the sysop. checkModule hands one list to four checks in a fixed order; each only appends to
 * it, so a broken file ends its own check but not the others. Templates and wall share
 * checkRecords, which judges a file by its size alone. checkCommand prints the list through
 * describeProblem, which makes the text fit for a terminal, and derives its exit status from
 * whether the list is empty.
 */
#include "sysop/check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "board/module_files.h"
#include "board/wall_settings.h"
#include "files/file_io.h"
#include "ftn/net_settings.h"
#include "ftn/net_state.h"
#include "ftn/outbound.h"
#include "ftn/wall_network.h"
#include "sysop/terminal_text.h"
#include "sysop/wall_access.h"
#include "term/cp437.h"

namespace {

void add(std::vector<ModuleProblem>& problems, const std::string& file,
         const std::vector<board::SettingFault>& faults) {
  for (const board::SettingFault& f : faults) problems.push_back({file, f.line, f.text});
}

// An export that every refresh would fail to write: its directory missing, no
// directory, or one this user may not make files in. Looked at only, so
// nothing is made to find out.
void checkExportDirectories(const board::WallSettings& settings,
                            std::vector<ModuleProblem>& problems) {
#ifdef _WIN32
  constexpr int kMakeFilesIn = W_OK;  // the C runtime's access() knows no X_OK
#else
  // Making a file in a directory takes both the right to write it and the right to search it.
  constexpr int kMakeFilesIn = W_OK | X_OK;
#endif
  for (const board::ExportTarget& target : settings.exports) {
    // The directory is tested and not the export itself, which need not exist before its first
    // refresh.
    std::string dir = files::directoryOf(target.path);
    std::string why;
    struct stat st {};
    // stat follows links, so a link to a directory is as good as the directory.
    if (::stat(dir.c_str(), &st) != 0) {
      // A failure other than ENOENT, such as a parent directory that may not be searched, does not
      // show that the directory is missing, so the system's reason is given instead.
      why = errno == ENOENT
                ? "its directory " + dir + " does not exist"
                : "its directory " + dir + " cannot be looked at: " + std::strerror(errno);
    } else if (!S_ISDIR(st.st_mode)) {
      why = dir + " is not a directory";
    } else if (::access(dir.c_str(), kMakeFilesIn) != 0) {
      // access asks for the real user of the process, so the answer holds for whoever runs the
      // check; a door run as another user may fare differently.
      why = "its directory " + dir + " cannot be written into: " + std::strerror(errno);
    }
    if (!why.empty())
      problems.push_back({settings.path, target.line, "export " + target.path + ": " + why});
  }
}

void checkSettings(const std::string& modulePath, bool exportDirectories,
                   std::vector<ModuleProblem>& problems) {
  board::WallSettings settings = board::readWallSettings(board::moduleFilesOf(modulePath));
  if (!settings.present) return;
  // A file that could not be read gives this one problem for the file as a whole, and its exports
  // are not looked at.
  if (!settings.error.empty()) {
    problems.push_back({settings.path, 0, settings.error});
    return;
  }
  add(problems, settings.path, settings.faults());
  if (exportDirectories) checkExportDirectories(settings, problems);
}

void checkNetwork(const std::string& modulePath, std::vector<ModuleProblem>& problems) {
  ftn::NetSettingsRead read = ftn::readNetSettings(modulePath);
  if (!read.present) return;
  std::string path = ftn::netSettingsPath(modulePath);
  // When there are faults they already tell the trouble line by line, so the general error is
  // added only when there are none.
  if (read.faults.empty() && !read.error.empty()) problems.push_back({path, 0, read.error});
  add(problems, path, read.faults);
  // Past this point the settings are used as they stand, so any error stops the check first.
  if (!read.error.empty()) return;
  // Packets the tosser lists for the point where no poll takes them from:
  // a `packets` missing or naming another directory loses every line.
  const ftn::NetSettings& net = read.settings;
  std::vector<std::string> packetDirs;
  if (!net.packets.empty()) packetDirs.push_back(net.packets);
  ftn::PacketsOutside outside = ftn::packetsListedOutside(
      ftn::pointFlowBase(net.outbound, net.mainZone, net.address), packetDirs);
  if (outside.count > 0)
    problems.push_back({path, 0, ftn::packetsOutsideAdvice(outside, net.packets)});
  // A line that waits in the queue past the time of its first later offer
  // has not reached the board at all: the inbound takes no packet.
  struct stat st {};
  // With no database there is no queue to judge, and leaving here keeps the open below from being
  // tried on a missing file. lstat does not follow a link, so a link in the database's place is
  // left alone too.
  if (::lstat(net.state.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::string error;
  auto state = ftn::NetState::open(net.state, error, 1000);
  if (!state) {
    problems.push_back({path, 0, "the network database cannot be opened: " + error});
    return;
  }
  int64_t since = state->oldestQueued();
  int64_t patience = net.reofferAfter.empty() ? 3600 : net.reofferAfter.front();
  // Times are in seconds. With no reofferAfter the patience is 3600: a line queued at 12:00:00 is
  // reported from 13:00:01, not yet at 13:00:00. A since of 0 or less reports nothing.
  if (since > 0 && since + patience < static_cast<int64_t>(std::time(nullptr))) {
    int waiting = state->queuedCount();
    problems.push_back({path, 0,
                        std::to_string(waiting) + (waiting == 1 ? " line waits" : " lines wait") +
                            " in the queue, the oldest since " + localDateText(since) +
                            ": the board's inbound (" + net.inbound +
                            ") takes no packet from the wall; 'murivex poll' logs why"});
  }
}

// Bytes past the last whole record, and records past the most the door reads.
void checkRecords(const std::string& path, std::size_t recordSize, std::size_t most,
                  const char* records, std::vector<ModuleProblem>& problems) {
  struct stat st {};
  // A missing file is no problem here; the callers decide beforehand whether it may be missing.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  auto size = static_cast<std::size_t>(st.st_size);
  // With records of 100 bytes, a file of 250 holds two whole ones and 50 bytes over, and the 50
  // are reported.
  if (size % recordSize != 0) {
    problems.push_back({path, 0,
                        std::to_string(size % recordSize) + " bytes past the last whole " +
                            std::to_string(recordSize) + "-byte record (torn; the door reads " +
                            "the whole records only)"});
  }
  // The division drops a torn end, so only whole records count, and a file holding exactly the
  // most is fine. Both problems can be reported for one file.
  if (size / recordSize > most) {
    problems.push_back({path, 0,
                        "holds " + std::to_string(size / recordSize) + " " + records +
                            "; the door reads the first " + std::to_string(most)});
  }
}

void checkTemplates(const std::string& modulePath, std::vector<ModuleProblem>& problems) {
  std::string path = board::moduleFilesOf(modulePath).templates;
  TemplatesRead read = readTemplates(modulePath);
  if (!read.ok) {
    std::string why = read.error;
    // The reader's error may already begin with the path, and describeProblem puts the file in
    // front again, so the path with its colon and space is cut to name it once.
    if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
    problems.push_back({path, 0, why + " (the door does not start without it)"});
    return;
  }
  checkRecords(path, sizeof(templates::ColorTemplate), templates::kMaxTemplates, "templates",
               problems);
}

void checkWall(const std::string& modulePath, std::vector<ModuleProblem>& problems) {
  std::string path = board::moduleFilesOf(modulePath).wall;
  WallRead read = readWallFile(modulePath);
  // An unreadable wall is a problem, but a missing one is not: the first visit writes it, so its
  // records are checked only if it exists.
  if (!read.ok) {
    problems.push_back({path, 0, read.error});
    return;
  }
  // The door keeps the first lines and drops the rest at its next save.
  if (read.exists)
    checkRecords(path, sizeof(board::WallEntry), board::kMaxWallEntries, "lines", problems);
}

}  // namespace

std::vector<ModuleProblem> checkModule(const std::string& modulePath, bool exportDirectories) {
  std::vector<ModuleProblem> problems;
  checkSettings(modulePath, exportDirectories, problems);
  checkNetwork(modulePath, problems);
  checkTemplates(modulePath, problems);
  checkWall(modulePath, problems);
  return problems;
}

std::string describeProblem(const ModuleProblem& problem) {
  std::string raw = problem.file + ":";
  if (problem.line > 0) raw += std::to_string(problem.line) + ":";
  raw += " " + problem.text;
  std::string out;
  for (std::size_t at = 0; at < raw.size();) {
    std::size_t from = at;
    char32_t ch = 0;
    // readUtf8 moves at past the character it read. Characters from 0x80 to 0x9F are refused
    // although they are valid UTF-8, because terminals may take them as control codes.
    if (term::readUtf8(raw, at, ch) == term::Utf8Read::kChar && ch >= 0x20 && ch != 0x7F &&
        (ch < 0x80 || ch >= 0xA0)) {
      out.append(raw, from, at - from);
      continue;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(raw[from]));
    out += hex;
    // Goes on one byte after the start, wherever readUtf8 left at, so that no byte is skipped: the
    // pair C2 85 comes out as \xC2 and then \x85.
    at = from + 1;
  }
  return out;
}

int checkCommand(const std::string& modulePath) {
  std::vector<ModuleProblem> problems = checkModule(modulePath);
  for (const ModuleProblem& problem : problems)
    std::printf("%s\n", describeProblem(problem).c_str());
  if (!problems.empty()) return 1;
  // The good news goes through describeProblem as well, since the module's path may itself hold
  // control bytes.
  std::printf("%s\n",
              describeProblem({modulePath, 0, "no problems (.CFG, .NET, .DEF, .DAT)"}).c_str());
  return 0;
}
