#include "board/moderation.h"

#include <algorithm>
#include <cstdint>

#include "term/cp437.h"

namespace board {

namespace {

uint8_t foldAscii(uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c;
}

// The bytes a line may hold that read as a blank: the space, the no-break
// space (CP437 0xFF, which a UTF-8 caller's U+00A0 is stored as), the tab and
// the other ASCII spacing controls a line from another board may hold, and
// NUL, which the PC showed as a blank. Patterns meet each of them as a space,
// so that no kind of blank gets a line past a pattern; the line itself is
// stored and logged as it came.
uint8_t blankAsSpace(uint8_t c) {
  return c == 0x00 || (c >= 0x09 && c <= 0x0D) || c == 0xFF ? uint8_t{' '} : c;
}

bool isWordByte(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string folded(const std::string& s) {
  std::string out;
  for (char c : s) out += static_cast<char>(foldAscii(static_cast<uint8_t>(c)));
  return out;
}

// A value in UTF-8 as CP437, when it is UTF-8 of CP437 characters; else the
// bytes as they are.
std::string asCp437(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size();) {
    char32_t ch = 0;
    if (term::readUtf8(value, i, ch) != term::Utf8Read::kChar) return value;
    if (ch < 0x80) {
      out += static_cast<char>(ch);
      continue;
    }
    auto byte = term::unicodeToCp437(ch);
    if (!byte) return value;
    out += static_cast<char>(*byte);
  }
  return out;
}

Verdict refused(Refusal why, std::string message, std::string logLine) {
  Verdict v;
  v.refusal = why;
  v.message = std::move(message);
  if (v.message.size() > kMaxModerationMessage) v.message.resize(kMaxModerationMessage);
  v.logLine = std::move(logLine);
  return v;
}

// A caller the sysop named read-only, the name's case and outer blanks aside.
bool isReadOnly(const ModerationRules& rules, const std::string& name) {
  std::string wanted = folded(trimmed(name));
  for (const auto& readOnly : rules.readOnly) {
    if (folded(readOnly) == wanted) return true;
  }
  return false;
}

// A limit of lines reached: count lines added against a limit the sysop set
// (0: none). when is "this visit" or "today"; more follows the caller's message.
Verdict limitReached(Refusal why, const char* key, int limit, int count, const std::string& when,
                     const std::string& more, const std::string& caller) {
  if (limit <= 0 || count < limit) return {};
  std::string n = std::to_string(limit);
  return refused(why,
                 "That makes " + n + (limit == 1 ? " line " : " lines ") + when +
                     ", the most this wall takes." + more,
                 "refused " + caller + " a line: " + std::to_string(count) + " " + when + " (" +
                     key + " = " + n + ")");
}

// The first refuse pattern that text holds; null when none does.
const std::string* refusedPatternIn(const ModerationRules& rules, const std::string& text) {
  for (const auto& pattern : rules.refuse) {
    if (patternMatches(pattern, text)) return &pattern;
  }
  return nullptr;
}

}  // namespace

ModerationRead moderationRulesOf(const std::vector<Setting>& settings) {
  ModerationRead read;
  // A line that is wrong changes nothing: a limit set by an earlier line
  // stays, the message stays the usual one.
  auto fault = [&read](const Setting& s, const std::string& what) {
    read.faults.push_back({s.line, s.key + " " + what});
  };
  for (const auto& s : settings) {
    if (s.key == "lines-per-visit" || s.key == "lines-per-day") {
      bool ok = !s.value.empty() && s.value.size() <= 4 &&
                s.value.find_first_not_of("0123456789") == std::string::npos;
      int value = ok ? std::stoi(s.value) : 0;
      if (!ok || value > kMaxLineLimit) {
        fault(s, "= " + s.value + ": no number from 0 to 1000; left off");
        continue;
      }
      (s.key == "lines-per-visit" ? read.rules.linesPerVisit : read.rules.linesPerDay) = value;
    } else if (s.key == "read-only" || s.key == "refuse") {
      // A name is compared without its outer blanks; a pattern is kept as
      // written, so that a quoted one may begin or end with a blank.
      std::string value = asCp437(s.key == "read-only" ? trimmed(s.value) : s.value);
      if (value.empty() || value.find_first_not_of('*') == std::string::npos) {
        fault(s, s.key == "refuse" ? "needs a word or pattern that is not only '*'; left off"
                                   : "needs a name; left off");
        continue;
      }
      (s.key == "read-only" ? read.rules.readOnly : read.rules.refuse).push_back(value);
    } else if (s.key == "refuse-message") {
      std::string value = asCp437(s.value);
      if (value.empty()) {
        fault(s, "is empty; left off");
        continue;
      }
      if (value.size() > kMaxModerationMessage) {
        fault(s, "is longer than 77 characters; cut");
        value.resize(kMaxModerationMessage);
      }
      read.rules.refuseMessage = value;
    }
  }
  return read;
}

Verdict mayAddLine(const ModerationRules& rules, const std::string& caller, int addedThisVisit,
                   int addedToday) {
  if (isReadOnly(rules, caller)) {
    return refused(Refusal::kReadOnly, "Sorry, you may read this wall but not write on it.",
                   "refused " + caller + " a line: read-only");
  }
  Verdict visit = limitReached(Refusal::kVisitLimit, "lines-per-visit", rules.linesPerVisit,
                               addedThisVisit, "this visit", "", caller);
  if (!visit.allowed()) return visit;
  return limitReached(Refusal::kDayLimit, "lines-per-day", rules.linesPerDay, addedToday, "today",
                      " Come back tomorrow!", caller);
}

Verdict dayCountUnusable(const std::string& caller, const std::string& fault) {
  return refused(Refusal::kNoDayCount, "Sorry, the wall takes no line just now.",
                 "refused " + caller + " a line: lines-per-day cannot be kept: " + fault);
}

Verdict checkLine(const ModerationRules& rules, const std::string& caller,
                  const std::string& line) {
  const std::string* pattern = refusedPatternIn(rules, line);
  if (pattern == nullptr) return {};
  return refused(
      Refusal::kRefusedText, rules.refuseMessage,
      "refused a line of " + caller + " (matches \"" + *pattern + "\"): \"" + line + "\"");
}

Verdict checkSignature(const ModerationRules& rules, const std::string& caller,
                       const std::string& signature, const std::string& line) {
  const std::string* pattern = refusedPatternIn(rules, signature);
  if (pattern == nullptr) return {};
  return refused(Refusal::kRefusedSignature, rules.refuseMessage,
                 "refused a line of " + caller + " (the signature matches \"" + *pattern +
                     "\"): \"" + line + "\" signed \"" + signature + "\"");
}

Verdict checkIncomingLine(const ModerationRules& rules, const std::string& author,
                          const std::string& shownAuthor, const std::string& line) {
  for (const std::string& name : {author, shownAuthor}) {
    if (isReadOnly(rules, name)) {
      return refused(Refusal::kReadOnly, std::string(),
                     "refused a line of " + shownAuthor + " (read-only): \"" + line + "\"");
    }
  }
  Verdict text = checkLine(rules, author, line);
  if (!text.allowed()) return text;
  for (const std::string& name : {author, shownAuthor}) {
    if (const std::string* pattern = refusedPatternIn(rules, name)) {
      return refused(Refusal::kRefusedSignature, std::string(),
                     "refused a line of " + shownAuthor + " (the author matches \"" + *pattern +
                         "\"): \"" + line + "\"");
    }
  }
  return {};
}

// The pattern runs as a set of positions in it, one step a byte of the line,
// a match starting at every place a word may begin: at most (line + 1) x
// (pattern + 1) steps, however many '*' and '?' the pattern holds.
bool patternMatches(const std::string& pattern, const std::string& line) {
  if (pattern.empty()) return false;
  auto byteAt = [](const std::string& s, std::size_t i) {
    return blankAsSpace(static_cast<uint8_t>(s[i]));
  };
  bool wordStart = isWordByte(byteAt(pattern, 0));
  bool wordEnd = isWordByte(byteAt(pattern, pattern.size() - 1));
  std::size_t m = pattern.size();
  // at[p]: some part of the line that may start a match reads as pattern[0, p).
  std::vector<char> at(m + 1, 0), next(m + 1, 0);
  auto passStars = [&](std::vector<char>& states) {
    for (std::size_t p = 0; p < m; ++p) {
      if (states[p] && pattern[p] == '*') states[p + 1] = 1;
    }
  };
  for (std::size_t j = 0;; ++j) {
    if (!wordStart || j == 0 || !isWordByte(byteAt(line, j - 1))) {
      at[0] = 1;
      passStars(at);
    }
    if (at[m] && (!wordEnd || j == line.size() || !isWordByte(byteAt(line, j)))) return true;
    if (j == line.size()) return false;
    uint8_t c = foldAscii(byteAt(line, j));
    std::fill(next.begin(), next.end(), 0);
    for (std::size_t p = 0; p < m; ++p) {
      if (!at[p]) continue;
      if (pattern[p] == '*') {
        next[p] = 1;
      } else if (pattern[p] == '?' || foldAscii(byteAt(pattern, p)) == c) {
        next[p + 1] = 1;
      }
    }
    passStars(next);
    at.swap(next);
  }
}

}  // namespace board
