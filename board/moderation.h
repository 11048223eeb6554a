// The sysop's rules for who may add what to the wall, all off unless the
// wall's settings file (module path + ".CFG") sets them:
//
//   lines-per-visit = N    at most N lines added in one visit
//   lines-per-day = N      at most N lines a caller adds in one day
//   read-only = NAME       a caller who may read the wall but not add (repeatable)
//   refuse = PATTERN       a line, or a signature, that holds PATTERN is
//                          refused (repeatable)
//   refuse-message = TEXT  what a caller whose line is refused is told
//
// The rules decide only: they hold no state and touch no file. The caller of
// the A command keeps the counts and shows the message; every refusal comes
// with the line for the log.
#pragma once

#include <string>
#include <vector>

#include "board/settings_file.h"

namespace board {

struct ModerationRules {
  int linesPerVisit = 0;              // 0: no limit
  int linesPerDay = 0;                // 0: no limit
  std::vector<std::string> readOnly;  // callers' names, CP437
  std::vector<std::string> refuse;    // patterns, CP437
  std::string refuseMessage = "Sorry, that line is not allowed on this wall.";
};

// The longest number a limit takes.
inline constexpr int kMaxLineLimit = 1000;
// A message fits the prompt row.
inline constexpr std::size_t kMaxModerationMessage = 77;

struct ModerationRead {
  ModerationRules rules;
  // One for each setting that is wrong, which is then left off and changes
  // nothing (a limit that is no number from 0 to 1000, an empty name, pattern
  // or message), or cut (a message too long for the prompt row).
  std::vector<SettingFault> faults;
};

// The moderation keys of the settings; other keys are other readers'. A key
// that repeats adds to a list (read-only, refuse) or replaces what an earlier
// line set (the limits, the message). Values
// written in UTF-8 are taken as the CP437 characters they name; other bytes
// as CP437 already.
ModerationRead moderationRulesOf(const std::vector<Setting>& settings);

enum class Refusal {
  kNone,
  kReadOnly,
  kVisitLimit,
  kDayLimit,
  kNoDayCount,  // lines-per-day is set, but the day's counts cannot be had
  kRefusedText,
  kRefusedSignature,
};

struct Verdict {
  Refusal refusal = Refusal::kNone;
  std::string message;  // for the caller, at most 77 characters; empty when allowed
  std::string logLine;  // for the log; empty when allowed
  bool allowed() const { return refusal == Refusal::kNone; }
};

// Before a caller is asked for a line: may this caller add one now, with
// addedThisVisit lines added in this visit and addedToday today?
Verdict mayAddLine(const ModerationRules& rules, const std::string& caller, int addedThisVisit,
                   int addedToday);

// With lines-per-day set and the day's counts not to be had (the fault names
// why): the line is refused, since the limit cannot be kept.
Verdict dayCountUnusable(const std::string& caller, const std::string& fault);

// Once the line is typed: does it hold a refused pattern?
Verdict checkLine(const ModerationRules& rules, const std::string& caller, const std::string& line);

// Once the signature is typed, before the template is chosen: does it hold a
// refused pattern? signature is the name as it will be stored ("Anonymous"
// for none typed); line is the line it signs, for the log.
Verdict checkSignature(const ModerationRules& rules, const std::string& caller,
                       const std::string& signature, const std::string& line);

// A line that reached this wall from another board: kept off it when its
// author is read-only here (named as sent, or as the wall shows it, with the
// board: "Bob@Other BBS"), when its text holds a refused pattern (checkLine,
// the author as the caller) or when its author does, as sent or as shown.
// The limits on adding count this board's callers only and do not apply.
Verdict checkIncomingLine(const ModerationRules& rules, const std::string& author,
                          const std::string& shownAuthor, const std::string& line);

// Whether a refuse pattern finds a match in the line. The pattern is matched
// without regard to the case of ASCII letters; '*' stands for any run of
// characters, '?' for any one. A pattern that begins (ends) with a letter or
// digit matches only where a word begins (ends): "casino" refuses "Casino!"
// but not "casinos", which "casino*" refuses. Bytes 0x80-0xFE count as
// letters. Every blank, in the pattern and in the line, is taken as a space:
// the no-break space 0xFF, the tab and the other spacing controls, and NUL.
bool patternMatches(const std::string& pattern, const std::string& line);

}  // namespace board
