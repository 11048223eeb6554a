// The wall's lines exchanged with its board: what is queued sent, the
// packets the tosser left read, under the wall's lock, through the same
// moderation filter as the door's.
#include <unistd.h>

#include "board/module_files.h"
#include "board/wall_settings.h"
#include "ftn/net_settings.h"
#include "ftn/wall_network.h"
#include "sysop/commands.h"

// Runs one exchange between the wall and its network, then brings the exported files up to date.
// The network settings are read first, since without them there is no exchange and no default log;
// the wall's own settings then supply the moderation filter, which is set before the network is
// opened. A missing network file or a fault in it ends the run, while faults in the wall's
// settings are only warnings.
int pollCommand(Tool& tool, const CommandArgs&) {
  ftn::NetSettingsRead net = ftn::readNetSettings(tool.options().module);
  if (!net.present) {
    fail("poll: " + ftn::netSettingsPath(tool.options().module) +
         " does not exist: this wall is linked to no other board");
    return kFailed;
  }
  if (!net.error.empty()) {
    fail("poll: " + net.error);
    return kFailed;
  }
  // A --log option wins over the log named in the network settings, so this log can be opened only
  // once those are read.
  logs::HostLog log(tool.options().log.empty() ? net.settings.log : tool.options().log,
                    "murivex poll (" + whoAmI() + ")", tool.logCharset());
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
  network.setFilter(settings.moderation);
  if (!network.open()) {
    fail("poll: the network database cannot be opened; " + log.path() + " says why");
    return kFailed;
  }
  ftn::PollSummary summary = network.poll();
  // This comes before the test of summary.ok, so lines that arrived in a run that failed elsewhere
  // still reach the exports.
  if (summary.wallChanged) {
    WallRead wall;
    if (tool.readWall(wall)) tool.refreshAfterChange(wall.entries, log);
  }
  if (::isatty(STDOUT_FILENO) == 1) {
    tool.write(std::to_string(summary.sent) + " sent, " + std::to_string(summary.packets) +
               " packets read, " + std::to_string(summary.shown) + " new on the wall, " +
               std::to_string(summary.withheld) + " kept off, " +
               std::to_string(summary.duplicates) + " duplicates, " +
               std::to_string(summary.setAside) + " set aside" +
               (summary.busy ? "; the outbound was busy" : "") + "\n");
  }
  if (!summary.ok) {
    fail("poll: not everything went through; " + log.path() + " says what");
    return kFailed;
  }
  return logFailed ? kNotLogged : kOk;
}
