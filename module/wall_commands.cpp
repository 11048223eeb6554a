#include "module/wall_commands.h"

#include <cstring>
#include <ctime>
#include <optional>

#include "board/day_counts.h"
#include "host/host.h"
#include "module/screens.h"
#include "term/decimal.h"

namespace wall {

namespace {

// The prompt row's message stops short of the last column, so that the cursor
// behind it stays on the row.
constexpr std::size_t kPromptRowRoom = 79;

// A number typed at a prompt, as the 0-based index it names, folded into a
// signed byte the way the record stores it.
int8_t typedIndex(const char* answer) {
  return static_cast<int8_t>(static_cast<uint8_t>(term::readDecimal(answer) - 1u));
}

void promptOnBottomRow(host::HostContext& context, const char* prompt) {
  hostGotoXY(context, 1, 24);
  hostClearEol(context);
  hostPrintf(context, "%s", prompt);
}

}  // namespace

void showSaveMessage(host::HostContext& context, const std::string& message) {
  promptOnBottomRow(context, message.substr(0, kPromptRowRoom).c_str());
}

bool addEntry(host::HostContext& context, board::WallFile& wallFile, board::Wall& wall,
              const board::TemplateSet& templates, const std::string& caller,
              AddModeration& moderation, const SaveSteps& steps) {
  const board::ModerationRules& rules = moderation.rules;
  auto refuse = [&context](const board::Verdict& verdict) {
    showSaveMessage(context, verdict.message);
    hostLog(context, 0, "%s", verdict.logLine.c_str());
    return false;
  };
  // A first look at the day's count, so that a caller at the limit is not
  // asked for a line; the count that decides is taken under the wall's lock.
  int addedToday = 0;
  if (rules.linesPerDay > 0) {
    board::DayCount count =
        board::readDayCount(moderation.dayCountPath, board::dayCountToday(), caller);
    if (!count.fault.empty()) return refuse(board::dayCountUnusable(caller, count.fault));
    addedToday = count.count;
  }
  board::Verdict may = board::mayAddLine(rules, caller, moderation.addedThisVisit, addedToday);
  if (!may.allowed()) return refuse(may);

  promptOnBottomRow(context, "\x07Line: ");
  char line[board::kWallTextLimit + 1];
  hostInput(context, line, board::kWallTextLimit, host::kInputText);
  if (line[0] == '\0') {
    drawFooter(context, board::wallMenu);
    return false;
  }
  board::Verdict allowed = board::checkLine(rules, caller, line);
  if (!allowed.allowed()) return refuse(allowed);
  board::WallEntry entry{};
  std::strcpy(entry.text, line);

  promptOnBottomRow(context,
                    "\x07Signature ([\x03"
                    "Enter\x07] for none): ");
  char signature[board::kWallAuthorLimit + 1];
  hostInput(context, signature, board::kWallAuthorLimit, host::kInputText);
  // The patterns meet the name as the wall will show it: no signature is
  // stored as "Anonymous".
  const char* author = signature[0] != '\0' ? signature : "Anonymous";
  board::Verdict signed_ = board::checkSignature(rules, caller, author, line);
  if (!signed_.allowed()) return refuse(signed_);
  std::strcpy(entry.author, author);
  board::setEntryTime(entry, std::time(nullptr));

  chooseTemplate(context, templates);
  char choice[4];
  hostInput(context, choice, 3, host::kInputNumber);
  int8_t index = typedIndex(choice);
  entry.templateIndex = (index < 0 || index >= templates.templateCount) ? int8_t{0} : index;

  // The line goes onto the wall as it is in the file now, other nodes' lines
  // included. Under the same lock the day's count is read again (another node
  // of this caller may have added meanwhile) and counted once the line is
  // saved, so the limit holds however many nodes the caller uses. The redraw
  // shows the file: a line that could not be saved is not on it, and the
  // message says so where the menu stood.
  std::optional<board::DayCountFile> counts;
  board::Verdict late;
  std::string countFault;
  if (steps.before) steps.before();
  board::WallStatus saved = wallFile.change(
      wall,
      [&](board::Wall& now) {
        if (rules.linesPerDay > 0) {
          counts.emplace(moderation.dayCountPath, board::dayCountToday());
          late = counts->fault().empty()
                     ? board::mayAddLine(rules, caller, moderation.addedThisVisit,
                                         counts->countOf(caller))
                     : board::dayCountUnusable(caller, counts->fault());
          if (!late.allowed()) return false;
        }
        return appendEntry(now, entry);
      },
      caller,
      [&] {
        if (counts) countFault = counts->add(caller);
        if (steps.saved) steps.saved(entry);
      });
  counts.reset();
  showWall(context, templates, wall);
  if (!saved.ok) {
    showSaveMessage(context, saved.message);
    hostLog(context, 0, "%s's line was not saved: %s", caller.c_str(), saved.detail.c_str());
    return false;
  }
  if (!late.allowed()) return refuse(late);
  hostLog(context, 0, "%s added a line in template %d", caller.c_str(), entry.templateIndex + 1);
  if (!countFault.empty()) hostLog(context, 0, "%s", countFault.c_str());
  if (!saved.detail.empty()) hostLog(context, 0, "%s", saved.detail.c_str());
  if (saved.changed) ++moderation.addedThisVisit;
  return saved.changed;
}

bool deleteEntry(host::HostContext& context, board::WallFile& wallFile, board::Wall& wall,
                 const board::TemplateSet& templates, const std::string& caller,
                 uint16_t deleteLevel) {
  if (context.user.level < deleteLevel || wall.wallCount == 0) return false;

  hostGotoXY(context, 1, 24);
  hostClearEol(context);
  hostSetColor(context, 0x0F);
  hostPrintf(context, "Which one do you want to delete: ");
  char answer[4];
  hostInput(context, answer, 3, host::kInputNumber);
  auto n = static_cast<int32_t>(term::readDecimal(answer));
  if (n < 1 || n > wall.wallCount) {
    drawFooter(context, board::wallMenu);
    return false;
  }

  // The entry is known by its whole record: another node may have added or
  // deleted lines since this visit's wall was drawn, so its number may differ.
  board::WallEntry chosen = wall.wallEntries[wall.wallCount - n];
  board::Wall one;
  board::appendEntry(one, chosen);
  std::string poster = wallFile.postersOf(one).front();
  board::WallStatus saved =
      wallFile.change(wall, [&chosen](board::Wall& now) { return removeEntry(now, chosen); });
  showWall(context, templates, wall);
  if (!saved.ok) {
    showSaveMessage(context, saved.message);
    hostLog(context, 0, "%s's deletion was not saved: %s", caller.c_str(), saved.detail.c_str());
    return false;
  }
  if (saved.changed) {
    std::string postedBy = poster.empty() ? "" : " (posted by " + poster + ")";
    hostLog(context, 0, "%s deleted \"%s\" by %s%s", caller.c_str(), board::textOf(chosen).c_str(),
            board::authorOf(chosen).c_str(), postedBy.c_str());
  }
  return saved.changed;
}

}  // namespace wall
