// The moderation rules: all off unless set, limits per visit and per day,
// read-only callers, refused patterns, and what the settings file gives.
#include "board/moderation.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string_view>

namespace board {

namespace {

// Numbers the pairs from 1 in the order given, as if each were a line of a file; the line numbers
// expected in the faults rest on that. The file reader is bypassed, so keys must be written here
// as it would deliver them, in lower case.
std::vector<Setting> settingsOf(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<Setting> out;
  int line = 0;
  for (const auto& [key, value] : pairs) out.push_back({key, value, ++line});
  return out;
}

TEST(Moderation, NothingIsRefusedByDefault) {
  // No settings at all must leave both limits off, so counts of 500 pass.
  ModerationRules none = moderationRulesOf({}).rules;
  EXPECT_TRUE(mayAddLine(none, "Anyone", 500, 500).allowed());
  EXPECT_TRUE(checkLine(none, "Anyone", "casino casino buy now http://spam").allowed());
}

TEST(Moderation, LimitsPerVisitAndPerDay) {
  ModerationRules rules;
  rules.linesPerVisit = 2;
  rules.linesPerDay = 5;
  // The two numbers are the lines already made this visit and today. With 1 of 2 and 4 of 5 there
  // is room for one more; a count equal to its limit is refused, as the next two calls show.
  EXPECT_TRUE(mayAddLine(rules, "Alice", 1, 4).allowed());
  Verdict visit = mayAddLine(rules, "Alice", 2, 2);
  EXPECT_EQ(visit.refusal, Refusal::kVisitLimit);
  EXPECT_EQ(visit.message, "That makes 2 lines this visit, the most this wall takes.");
  EXPECT_EQ(visit.logLine, "refused Alice a line: 2 this visit (lines-per-visit = 2)");
  // No line yet this visit, so that only the day's limit can refuse.
  Verdict day = mayAddLine(rules, "Alice", 0, 5);
  EXPECT_EQ(day.refusal, Refusal::kDayLimit);
  EXPECT_EQ(day.logLine, "refused Alice a line: 5 today (lines-per-day = 5)");
  EXPECT_LE(day.message.size(), kMaxModerationMessage);
}

TEST(Moderation, ReadOnlyCallersByNameAnyCase) {
  ModerationRules rules;
  rules.readOnly = {"Guest", "New User"};
  // Outer blanks and case do not matter, but the whole name must agree: "Guesty" below is another
  // caller.
  for (const char* name : {"guest", "GUEST", " Guest ", "new user"}) {
    Verdict v = mayAddLine(rules, name, 0, 0);
    EXPECT_EQ(v.refusal, Refusal::kReadOnly) << name;
    EXPECT_EQ(v.message, "Sorry, you may read this wall but not write on it.");
  }
  EXPECT_TRUE(mayAddLine(rules, "Guesty", 0, 0).allowed());
}

TEST(Moderation, RefusedPatterns) {
  // The word boundary is asked for only at an end of the pattern that is a letter, digit or high
  // byte. A '*' or a sign at that end lifts it there, which is why "*ass*" finds "classic" and
  // "ass" does not.
  struct Case {
    std::string pattern, line;
    bool matches;
  } cases[] = {
      {"casino", "Best CASINO in town!", true},
      {"casino", "casinos everywhere", false},  // a word's end is a word's end
      {"casino*", "casinos everywhere", true},
      {"*ass*", "a classic line", true},
      {"ass", "a classic line", false},
      {"http://*", "see http://spam.example now", true},
      {"buy now", "BUY NOW!!!", true},
      {"buy now", "buy nowhere", false},
      {"b?d", "a bad day", true},
      {"b?d", "a bead", false},
      {"caf\x82", "au CAF\x82 ce soir", true},  // CP437 bytes are letters
      {"caf", "au caf\x82 ce soir", false},
      {"!!!", "wow!!!", true},  // no word boundary for a pattern of signs
  };
  for (const auto& c : cases) {
    EXPECT_EQ(patternMatches(c.pattern, c.line), c.matches) << c.pattern << " / " << c.line;
  }
  ModerationRules rules;
  rules.refuse = {"casino"};
  // The caller is told only that the line is refused; the pattern and the line itself go to the
  // log.
  Verdict v = checkLine(rules, "Bot", "cheap Casino chips");
  EXPECT_EQ(v.refusal, Refusal::kRefusedText);
  EXPECT_EQ(v.message, "Sorry, that line is not allowed on this wall.");
  EXPECT_EQ(v.logLine, "refused a line of Bot (matches \"casino\"): \"cheap Casino chips\"");
}

// A no-break space (0xFF), a tab or another spacing control where a space
// belongs is still a blank: it ends a word, and it matches a blank in the
// pattern, as a blank of any kind in the pattern matches a space.
TEST(Moderation, EveryKindOfBlankIsABlankToThePatterns) {
  struct Case {
    std::string pattern, line;
    bool matches;
  } cases[] = {
      {"casino",
       "Cheap\xFF"
       "casino\xFF"
       "here",
       true},
      {"cheap casino",
       "Cheap\xFF"
       "casino here",
       true},
      {"cheap casino", "cheap\tcasino", true},
      {"cheap casino", "cheap\r\ncasino", false},  // each stands for one blank, as a space does
      {"cheap casino", std::string("cheap\0casino", 12), true},
      {"cheap\xFF"
       "casino",
       "cheap casino", true},
      {"cheap\tcasino", "cheap\vcasino", true},
      {"buy now", "buy\xFFnowhere", false},  // the end of a word still counts
      {"casino", "casino\xFFs", true},
      {"caf\x82", "caf\x82\xFF", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(patternMatches(c.pattern, c.line), c.matches) << c.pattern << " / " << c.line;
  }
  // Written in the settings file as UTF-8 (U+00A0), met in a line of spaces;
  // the log quotes the line as it came.
  ModerationRules rules = moderationRulesOf(settingsOf({{"refuse", "buy\xC2\xA0now"}})).rules;
  ASSERT_EQ(rules.refuse, (std::vector<std::string>{"buy\xFFnow"}));
  EXPECT_EQ(checkLine(rules, "Bot", "please buy now").refusal, Refusal::kRefusedText);
  Verdict v = checkLine(rules, "Bot", "Buy\xFFNow!");
  EXPECT_EQ(v.refusal, Refusal::kRefusedText);
  EXPECT_EQ(v.logLine, "refused a line of Bot (matches \"buy\xFFnow\"): \"Buy\xFFNow!\"");
  EXPECT_EQ(checkIncomingLine(rules, "Buy\tNow", "Buy\tNow@Other BBS", "hi").refusal,
            Refusal::kRefusedSignature);
}

// The rule above, by brute force: every part of the line that may begin and
// end there, matched whole by trying every split at each '*'.
bool globWhole(std::string_view p, std::string_view t) {
  // Folds ASCII letters alone; high bytes must agree exactly.
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (p.empty()) return t.empty();
  if (p[0] == '*') {
    // k runs up to t.size() inclusive, since a '*' may take nothing or all that is left. For "a*b"
    // on "axxb", the 'a' is used up first, then k = 2 leaves "b" to match "b".
    for (std::size_t k = 0; k <= t.size(); ++k) {
      if (globWhole(p.substr(1), t.substr(k))) return true;
    }
    return false;
  }
  // The test for empty text comes first and guards t[0] and both substr calls. A '?' takes exactly
  // one character, so "b?d" cannot match "bead".
  return !t.empty() && (p[0] == '?' || fold(p[0]) == fold(t[0])) &&
         globWhole(p.substr(1), t.substr(1));
}

// The pattern must not be empty, since front() and back() are read at once; the drawing test skips
// empty ones. Trying every stretch and every split is slow, which is bearable only for short texts
// like those drawn below.
bool matchesByBruteForce(const std::string& pattern, const std::string& line) {
  auto word = [](char c) {
    // std::isalnum is undefined for negative values, which a high byte in a signed char would
    // give.
    auto b = static_cast<unsigned char>(c);
    return std::isalnum(b) != 0 || b >= 0x80;
  };
  bool start = word(pattern.front()), end = word(pattern.back());
  // i and j may both equal line.size(), so the empty stretch is tried too and "*" matches an empty
  // line.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    // A stretch may not begin in the middle of a word: for "ass" in "a classic line", the 'a' at 4
    // follows an 'l' and is passed over.
    if (start && i > 0 && word(line[i - 1])) continue;
    for (std::size_t j = i; j <= line.size(); ++j) {
      if (end && j < line.size() && word(line[j])) continue;
      if (globWhole(pattern, std::string_view(line).substr(i, j - i))) return true;
    }
  }
  return false;
}

TEST(Moderation, PatternsMatchAsTheRuleSaysOnManyDrawnCases) {
  // A fixed seed, and plain remainders instead of a library distribution, whose results may differ
  // between libraries, draw the same cases everywhere.
  std::mt19937 draw(20261224);
  // Few characters, so that matches are common: both cases of a letter, a blank, the wildcards, a
  // sign and a high byte.
  const std::string letters = "aAb ?*!\x82";
  auto text = [&](std::size_t most, bool withWildcards) {
    std::string out(draw() % (most + 1), ' ');
    for (char& c : out) {
      // Lines draw again on a wildcard, so '*' and '?' occur in patterns only.
      do c = letters[draw() % letters.size()];
      while (!withWildcards && (c == '*' || c == '?'));
    }
    return out;
  };
  int matched = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string pattern = text(6, true), line = text(10, false);
    if (pattern.empty()) continue;
    bool expected = matchesByBruteForce(pattern, line);
    matched += expected;
    // Stops at the first disagreement and prints the pair that caused it.
    ASSERT_EQ(patternMatches(pattern, line), expected)
        << '"' << pattern << "\" / \"" << line << '"';
  }
  EXPECT_GT(matched, 1000);  // the draw holds matches and misses both
}

TEST(Moderation, IncomingLinesMeetTheReadOnlyNamesAndPatternsButNoLimit) {
  ModerationRules rules;
  rules.readOnly = {"Bob", "eve@other bbs"};
  rules.refuse = {"casino"};
  // Limits of 1 are set to show that they play no part here: the check is given no counts.
  rules.linesPerVisit = 1;
  rules.linesPerDay = 1;
  struct Case {
    const char* author;
    const char* shown;
    const char* line;
    Refusal refusal;
  };
  // A bare name such as "Bob" bars that author from any board, while "eve@other bbs" bars Eve from
  // that one only, so Eve@Third BBS passes.
  for (const Case& c : {
           Case{"bob", "bob@Other BBS", "hello", Refusal::kReadOnly},
           Case{"Eve", "Eve@Other BBS", "hello", Refusal::kReadOnly},
           Case{"Eve", "Eve@Third BBS", "hello", Refusal::kNone},
           Case{"Carol", "Carol@Other BBS", "a CASINO here", Refusal::kRefusedText},
           Case{"Carol", "Carol@Other BBS", "casinos are words of their own", Refusal::kNone},
           // The author is held to the patterns too, as sent and as the wall shows it.
           Case{"Casino Carl", "Casino Carl@Other BBS", "hello", Refusal::kRefusedSignature},
           Case{"Dan", "Dan@Casino Board", "hello", Refusal::kRefusedSignature},
       }) {
    Verdict v = checkIncomingLine(rules, c.author, c.shown, c.line);
    EXPECT_EQ(v.refusal, c.refusal) << c.shown << ": " << c.line;
    // A log line is there exactly when something was refused.
    EXPECT_EQ(v.logLine.empty(), c.refusal == Refusal::kNone) << c.shown;
  }
  EXPECT_EQ(checkIncomingLine(rules, "Bob", "Bob@Other BBS", "hi").logLine,
            "refused a line of Bob@Other BBS (read-only): \"hi\"");
  EXPECT_EQ(checkIncomingLine(rules, "Casino Carl", "Casino Carl@Other BBS", "hi").logLine,
            "refused a line of Casino Carl@Other BBS (the author matches \"casino\"): \"hi\"");
}

TEST(Moderation, SettingsFileKeys) {
  // Repeated read-only keys add up to a list. The lone "*" is left off, since it would match every
  // line, and the export key makes no fault here.
  ModerationRead read = moderationRulesOf(settingsOf({
      {"lines-per-visit", "3"},
      {"lines-per-day", "lots"},
      {"read-only", "Guest"},
      {"read-only", "Zo\xC3\xAB"},  // UTF-8, taken as CP437
      {"refuse", "casino"},
      {"refuse", "*"},
      {"refuse-message", "No ads, please."},
      {"export", "/sbbs/text/menu/wall.ans"},  // another reader's key
  }));
  EXPECT_EQ(read.rules.linesPerVisit, 3);
  EXPECT_EQ(read.rules.linesPerDay, 0);
  EXPECT_EQ(read.rules.readOnly, (std::vector<std::string>{"Guest", "Zo\x89"}));
  EXPECT_EQ(read.rules.refuse, (std::vector<std::string>{"casino"}));
  EXPECT_EQ(read.rules.refuseMessage, "No ads, please.");
  // Asserted rather than expected, since the faults are indexed next.
  ASSERT_EQ(read.faults.size(), 2u);
  EXPECT_EQ(describeFault(read.faults[0]),
            "line 2: lines-per-day = lots: no number from 0 to 1000; left off");
  EXPECT_EQ(describeFault(read.faults[1]),
            "line 6: refuse needs a word or pattern that is not only '*'; left off");
}

TEST(Moderation, AWrongLineChangesNothingThatAnEarlierLineSet) {
  ModerationRead read = moderationRulesOf(settingsOf({
      {"lines-per-visit", "2"},
      {"lines-per-day", "5"},
      {"refuse-message", "No ads."},
      {"lines-per-visit", "lots"},
      {"lines-per-day", "1001"},
      {"refuse-message", ""},
      {"lines-per-day", "4"},  // a good line after them still counts
  }));
  EXPECT_EQ(read.rules.linesPerVisit, 2);
  EXPECT_EQ(read.rules.linesPerDay, 4);
  EXPECT_EQ(read.rules.refuseMessage, "No ads.");
  ASSERT_EQ(read.faults.size(), 3u);
  EXPECT_EQ(read.faults[0].line, 4);
}

}  // namespace

}  // namespace board
