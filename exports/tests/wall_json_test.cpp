// The wall as JSON: every byte of a line comes back, a restore file is
// checked whole and its fault named.
#include "exports/wall_json.h"

#include <gtest/gtest.h>

#include <cstring>

#include "export_fixture.h"

namespace exports {

namespace {

TEST(WallJson, EveryByteRoundTrips) {
  // Bytes 0x01 to 0xFF spread over lines of 70, the longest a caller types.
  std::vector<board::WallEntry> entries;
  std::string all;
  for (int b = 1; b <= 0xFF; ++b) all += static_cast<char>(b);
  for (std::size_t at = 0; at < all.size(); at += 70) {
    entries.push_back(makeEntry(all.substr(at, 70), all.substr(at, 35), 4294967295u, -128));
  }
  entries.push_back(makeEntry(std::string(70, 'x'), std::string(35, 'y'), 0, 127));
  std::string json = renderWallJson(entries);
  WallJsonRead read = parseWallJson(json);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.entries.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(board::textOf(read.entries[i]), textOf(entries[i])) << i;
    EXPECT_EQ(board::authorOf(read.entries[i]), authorOf(entries[i])) << i;
    EXPECT_EQ(board::entryTime(read.entries[i]), entryTime(entries[i]));
    EXPECT_EQ(read.entries[i].templateIndex, entries[i].templateIndex);
  }
  // Text in UTF-8: the glyphs, escaped only where JSON asks.
  EXPECT_NE(json.find("\u263A"), std::string::npos);  // 0x01
  EXPECT_NE(json.find("\\\""), std::string::npos);
  EXPECT_NE(json.find("\"date\": \"2106-02-07T06:28:15Z\""), std::string::npos);

  // Fields filled to their last byte (no terminator), which the wall never
  // writes but a file may hold: written as they are, not read past, and
  // refused back as longer than a caller may type.
  std::string full =
      renderWallJson({makeEntry(std::string(71, 'x'), std::string(36, 'y'), 0, 127)});
  EXPECT_NE(full.find("\"" + std::string(71, 'x') + "\""), std::string::npos);
  EXPECT_NE(full.find("\"" + std::string(36, 'y') + "\""), std::string::npos);
  EXPECT_EQ(parseWallJson(full).error, "entry 1: \"text\" has 71 characters, more than 70");
}

TEST(WallJson, NewestFirstAndNumbered) {
  std::vector<board::WallEntry> entries = {makeEntry("old", "A", 1, 0),
                                           makeEntry("new", "B", 2, 1)};
  std::string json = renderWallJson(entries);
  EXPECT_LT(json.find("\"new\""), json.find("\"old\""));
  EXPECT_NE(json.find("\"number\": 2"), std::string::npos);
  EXPECT_EQ(renderWallJson({}), "{\n  \"murivex-wall\": 1,\n  \"entries\": []\n}\n");
  WallJsonRead read = parseWallJson(json);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(board::textOf(read.entries[0]), "old");  // oldest first, as the file holds them
}

TEST(WallJson, FaultsAreNamed) {
  const std::string entry = R"({"text": "hi", "author": "A", "time": 5, "templateIndex": 0})";
  auto wallOf = [](const std::string& entries) {
    return R"({"murivex-wall": 1, "entries": [)" + entries + "]}";
  };
  std::string ten = entry;
  for (int i = 0; i < 9; ++i) ten += "," + entry;
  struct Case {
    std::string input;
    std::string fault;
  } cases[] = {
      {"", "line 1, column 1: the text ends where a value was expected"},
      {"[1, 2", "line 1, column 6: expected ',' or ']'"},
      {"{\"a\": 1 2}", "line 1, column 9: expected ',' or '}'"},
      {"{\"murivex-wall\": 1,\n \"entries\": [} ", "line 2, column 14: not JSON"},
      {"{}", "no \"murivex-wall\": 1"},
      {R"({"murivex-wall": 2, "entries": []})", "no \"murivex-wall\": 1"},
      {R"({"murivex-wall": 1, "entries": [], "x": 1})", "unknown key \"x\""},
      // A key's control characters are named as JSON writes them, never sent.
      {R"({"murivex-wall": 1, "entries": [], "\u001b[2J\u0085\"": 1})",
       R"(unknown key "\u001b[2J\u0085\"")"},
      {wallOf(R"({"\u0007": 1, "\u0007": 2})"), R"(the key "\u0007" twice)"},
      {wallOf(ten), "10 entries: a wall holds at most 9"},
      {wallOf(R"({"text": "h€", "author": "A", "time": 5, "templateIndex": 0})"),
       "entry 1: \"text\" holds U+20AC, which CP437 has not"},
      {wallOf(R"({"text": "h\u0000", "author": "A", "time": 5, "templateIndex": 0})"),
       "entry 1: \"text\" holds U+0000"},
      {wallOf(entry + "," + R"({"text": 1, "author": "A", "time": 5, "templateIndex": 0})"),
       "entry 2: \"text\" is no string"},
      {wallOf(R"({"text": ")" + std::string(72, 'a') +
              R"(", "author": "A", "time": 5, "templateIndex": 0})"),
       "entry 1: \"text\" has 72 characters, more than 70"},
      // The message's limit is the one held: what a caller may type.
      {wallOf(R"({"text": ")" + std::string(71, 'a') +
              R"(", "author": "A", "time": 5, "templateIndex": 0})"),
       "entry 1: \"text\" has 71 characters, more than 70"},
      {wallOf(R"({"text": "a", "author": ")" + std::string(36, 'b') +
              R"(", "time": 5, "templateIndex": 0})"),
       "entry 1: \"author\" has 36 characters, more than 35"},
      {wallOf(R"({"text": "a", "author": "A", "time": -1, "templateIndex": 0})"),
       "entry 1: \"time\" is no whole number from 0 to 4294967295"},
      {wallOf(R"({"text": "a", "author": "A", "time": 1.5, "templateIndex": 0})"),
       "entry 1: \"time\" is no whole number"},
      {wallOf(R"({"text": "a", "author": "A", "time": 1, "templateIndex": 128})"),
       "entry 1: \"templateIndex\" is no whole number from -128 to 127"},
      {wallOf(R"({"text": "a", "author": "A", "time": 1})"), "entry 1: no \"templateIndex\""},
      {wallOf(R"({"number": 2, "text": "a", "author": "A", "time": 1, "templateIndex": 0})"),
       "entry 1: \"number\" is not 1"},
      {wallOf(R"({"text": "a", "text": "b", "author": "A", "time": 1, "templateIndex": 0})"),
       "the key \"text\" twice"},
      {std::string("{\"murivex-wall\": 1, \"entries\": [{\"text\": \"\xC3\"}]}"), "not UTF-8"},
      {std::string(20, '[') + std::string(20, ']'), "nested too deep"},
  };
  for (const auto& c : cases) {
    WallJsonRead read = parseWallJson(c.input);
    EXPECT_FALSE(read.ok) << c.input;
    EXPECT_TRUE(read.entries.empty());
    EXPECT_NE(read.error.find(c.fault), std::string::npos) << c.input << "\n gave: " << read.error;
    EXPECT_EQ(read.error.find('\n'), std::string::npos);
  }
}

}  // namespace

}  // namespace exports
