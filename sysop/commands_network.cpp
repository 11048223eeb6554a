// The wall's lines exchanged with its board: what is queued sent, the
// packets the tosser left read, under the wall's lock, through the same
// moderation filter as the door's; and the wall's own lines as the network
// knows them (net).
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "board/module_files.h"
#include "board/wall_settings.h"
#include "ftn/net_settings.h"
#include "ftn/net_state.h"
#include "ftn/wall_network.h"
#include "sysop/commands.h"
#include "sysop/terminal_text.h"

namespace {

// The module's network settings for command; false, said, when the wall is
// linked to no board or its settings are unusable.
bool linkedSettings(const Tool& tool, const char* command, ftn::NetSettingsRead& net) {
  // The result goes into the caller's net even on failure, so its settings are to be used only
  // after true. A missing file and an unusable one are told apart, since the first just means an
  // unlinked wall.
  net = ftn::readNetSettings(tool.options().module);
  if (!net.present) {
    fail(std::string(command) + ": " + ftn::netSettingsPath(tool.options().module) +
         " does not exist: this wall is linked to no other board");
    return false;
  }
  if (!net.error.empty()) {
    fail(std::string(command) + ": " + net.error);
    return false;
  }
  return true;
}

}  // namespace

// Settings that cannot be used end the command before anything is opened. Faults in the wall's own
// settings are only warnings, and the poll goes on with what could be read.
int pollCommand(Tool& tool, const CommandArgs&) {
  ftn::NetSettingsRead net;
  if (!linkedSettings(tool, "poll", net)) return kFailed;
  // --log wins over the log that the network settings name.
  logs::HostLog log(tool.options().log.empty() ? net.settings.log : tool.options().log,
                    "murivex poll (" + whoAmI() + ")", tool.logCharset());
  // Declared before log, so that it outlives the callback below, which holds a reference to it.
  bool logFailed = false;
  log.onFailure([&logFailed](const std::string& why) {
    logFailed = true;
    fail("warning: the log cannot be written: " + why);
  });

  board::WallSettings settings =
      board::readWallSettings(board::moduleFilesOf(tool.options().module));
  if (!settings.error.empty()) fail("warning: " + settings.error);
  for (const auto& fault : settings.moderationFaults)
    fail("warning: " + settings.path + ": " + board::describeFault(fault));

  ftn::WallNetwork network(tool.options().module, net.settings,
                           [&log](const std::string& line) { log.write(line); });
  // The filter has to be in place before poll(), which is where arriving lines are put on the
  // wall.
  network.setFilter(settings.moderation);
  if (!network.open()) {
    fail("poll: the network database cannot be opened; " + log.path() + " says why");
    return kFailed;
  }
  ftn::PollSummary summary = network.poll();
  // Comes before the test of summary.ok: a poll that failed in part may still have changed the
  // wall, and its exports must then follow. The summary has only a flag for this, so the wall is
  // read again.
  if (summary.wallChanged) {
    WallRead wall;
    if (tool.readWall(wall)) tool.refreshAfterChange(wall.entries, log);
  }
  // Counts are for someone watching; a run from cron or a hook stays quiet, and its result is in
  // the exit status and the log.
  if (::isatty(STDOUT_FILENO) == 1) {
    tool.write(std::to_string(summary.sent) + " sent, " + std::to_string(summary.packets) +
               " packets read, " + std::to_string(summary.shown) + " new on the wall, " +
               std::to_string(summary.withheld) + " kept off, " +
               std::to_string(summary.duplicates) + " duplicates, " +
               std::to_string(summary.setAside) + " set aside" +
               (summary.busy ? "; the outbound was busy" : "") + "\n");
  }
  // A failed poll outranks a failed log: kNotLogged is returned only when everything else went
  // through.
  if (!summary.ok) {
    fail("poll: not everything went through; " + log.path() + " says what");
    return kFailed;
  }
  return logFailed ? kNotLogged : kOk;
}

namespace {

// The newest own lines net shows.
constexpr int kNetLinesShown = 20;

// 3600 as "1h", as the reoffer setting writes it.
std::string durationText(int64_t seconds) {
  // Takes the largest unit that divides evenly, so nothing is rounded: 86400 gives "1d", 90000
  // gives "25h", 5400 gives "90m" and 90 stays "90s".
  if (seconds % 86400 == 0) return std::to_string(seconds / 86400) + "d";
  if (seconds % 3600 == 0) return std::to_string(seconds / 3600) + "h";
  if (seconds % 60 == 0) return std::to_string(seconds / 60) + "m";
  return std::to_string(seconds) + "s";
}

}  // namespace

int netCommand(Tool& tool, const CommandArgs&) {
  ftn::NetSettingsRead net;
  if (!linkedSettings(tool, "net", net)) return kFailed;
  const std::vector<int64_t>& after = net.settings.reofferAfter;
  // Looked at only: a database that is not there is not made.
  struct stat st {};
  std::unique_ptr<ftn::NetState> state;
  std::string error;
  // When there is no database, state stays null and lines empty, which ends in the same message as
  // a database without own lines.
  if (::lstat(net.settings.state.c_str(), &st) == 0) {
    state = ftn::NetState::open(net.settings.state, error, 2000);
    if (!state) {
      fail("net: " + error);
      return kFailed;
    }
  }
  std::vector<ftn::NetState::OwnLine> lines;
  if (state) lines = state->ownLines(kNetLinesShown);
  if (lines.empty()) {
    tool.write("No line of this wall has gone to the network yet.\n");
    return kOk;
  }
  // With delays of 86400 and 604800 seconds this becomes "after 1d 7d"; an empty list leaves
  // "never".
  std::string schedule = "never";
  if (!after.empty()) {
    schedule = "after";
    for (int64_t seconds : after) schedule += " " + durationText(seconds);
  }
  tool.write("This wall's own lines in the network, newest first (offered again " + schedule +
             "):\n");
  for (const ftn::NetState::OwnLine& own : lines) {
    std::string offered =
        "offered " + std::to_string(own.offers) + (own.offers == 1 ? " time" : " times");
    std::string status;
    // The order of these cases matters. A queued line is reported as waiting whatever its count
    // says, and a line off the wall is finished even if delays are left.
    if (own.queued) {
      status = "waits in the queue: not in the board's inbound yet";
    } else if (!own.onWall) {
      status = offered + "; off the wall, offered no more";
    } else if (static_cast<std::size_t>(own.offers) > after.size()) {
      // offers counts the first offer too, so two delays allow three offers: at 3 the count
      // exceeds after.size() and the line is done. With no delays, one offer is enough.
      status = offered + "; done";
    } else {
      // The delay after offer n is after[n - 1], counted from own.at: after the first offer it is
      // after[0]. The case above keeps the index below the list's end; that it is not below zero
      // rests on a line out of the queue having been offered at least once.
      status = offered + "; next " +
               localDateText(own.at + after[static_cast<std::size_t>(own.offers - 1)]);
    }
    tool.write("  " + localDateText(own.line.time) + "  " +
               forTerminal(own.line.author, tool.charset()) + ": " +
               forTerminal(own.line.text, tool.charset()) + "\n      " + own.line.msgid + ", " +
               status + "\n");
  }
  return kOk;
}
