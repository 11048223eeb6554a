/*
 * The tests hand literal JSON text to readJson and check four things: the tree it builds, the
 * integers jsonIntegerIn takes from that tree, the wording and place of each fault, and the
 * escaping done by quotedJsonKey. The second argument of readJson bounds the nesting, so the fault
 * table passes 1 where the other tests pass 8. Successful reads are asserted before the tree is
 * opened, because the member and item pointers are followed without a check.
 */
#include "exports/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace exports {

namespace {

TEST(JsonReader, ReadsTheValueTreeAsWritten) {
  JsonRead read = readJson(
      "{\"b\": [true, false, null, -1.5e3, 0],\n"
      " \"a\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00 \xe2\x98\xba\",\n"
      " \"\": {}}",
      8);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.value.kind, JsonValue::Kind::kObject);
  const JsonObject& members = *read.value.object;
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].first, "b");  // in the order written
  EXPECT_EQ(members[1].first, "a");
  EXPECT_EQ(members[2].first, "");
  EXPECT_EQ(members[2].second.kind, JsonValue::Kind::kObject);
  EXPECT_TRUE(members[2].second.object->empty());

  const JsonArray& items = *members[0].second.array;
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].kind, JsonValue::Kind::kBool);
  EXPECT_TRUE(items[0].boolean);
  EXPECT_FALSE(items[1].boolean);
  EXPECT_EQ(items[2].kind, JsonValue::Kind::kNull);
  EXPECT_EQ(items[3].kind, JsonValue::Kind::kNumber);
  // A number keeps its spelling; -1.5e3 is not turned into -1500.
  EXPECT_EQ(items[3].number, "-1.5e3");
  EXPECT_EQ(items[4].number, "0");

  // The surrogate pair joins into one character: 0x10000 + (0x3D << 10) + 0x200 is U+1F600, four
  // UTF-8 bytes. The three bytes written raw after the space come through unchanged.
  EXPECT_EQ(members[1].second.string, "\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80 \xe2\x98\xba");
}

TEST(JsonReader, IntegersAreWholeNumbersInTheirRange) {
  // The spelling decides, not the value: 1.0 and 1e2 are whole in value but are refused for their
  // point and exponent. 128 is one past the upper bound.
  struct {
    std::string text;
    std::optional<int64_t> value;
  } cases[] = {
      {"0", 0},
      {"-128", -128},
      {"127", 127},
      {"128", std::nullopt},
      {"1.0", std::nullopt},
      {"1e2", std::nullopt},
      {"\"5\"", std::nullopt},
      {"9999999999999", std::nullopt},  // more digits than any range here
  };
  for (const auto& c : cases) {
    JsonRead read = readJson(c.text, 8);
    // Each text is sound JSON, so an empty result below comes from jsonIntegerIn and not from the
    // reader.
    ASSERT_TRUE(read.ok) << c.text;
    EXPECT_EQ(jsonIntegerIn(read.value, -128, 127), c.value) << c.text;
  }
}

// The first fault ends the reading, named where it is: an editor's line and
// column of the byte that is wrong, or of the end where more was wanted.
TEST(JsonReader, FaultsNameTheirLineAndColumn) {
  struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "line 1, column 1: the text ends where a value was expected"},
      {"[1] x", "line 1, column 5: text after the end of the JSON value"},
      {"[\n  1,\n  x]", "line 3, column 3: not JSON"},
      {"tru", "line 1, column 1: not JSON"},
      {"-", "line 1, column 2: a number without digits"},
      {"1.", "line 1, column 3: a number without digits after its point"},
      {"1e+", "line 1, column 4: a number without digits in its exponent"},
      {"\"abc", "line 1, column 5: a string without its closing quote"},
      {"\"a\tb\"", "line 1, column 3: a control character inside a string"},
      {"\"\\x\"", "line 1, column 4: an unknown escape in a string"},
      {"\"\\u12\"", "line 1, column 4: a \\u escape cut short"},
      {"\"\\u12G4\"", "line 1, column 7: a \\u escape with a character that is no hex digit"},
      {"\"\\udc00\"", "line 1, column 8: a lone surrogate in a \\u escape"},
      {"\"\\ud800\\u0041\"", "line 1, column 14: a lone surrogate in a \\u escape"},
      {"\"\xc3", "line 1, column 2: a UTF-8 sequence cut short"},
      {"\"\xc0\x80\"", "line 1, column 2: a byte that is not UTF-8"},      // overlong
      {"\"\xed\xa0\x80\"", "line 1, column 2: a byte that is not UTF-8"},  // a surrogate
      {"{1: 2}", "line 1, column 2: expected a key in quotes"},
      {"{\"a\" 1}", "line 1, column 6: expected ':'"},
      {"{\"k\": 1, \"k\": 2}", "line 1, column 13: the key \"k\" twice"},
      {"[1 2]", "line 1, column 4: expected ',' or ']'"},
      {"[[[]]]", "line 1, column 3: nested too deep"},
  };
  for (const auto& c : cases) {
    // With a limit of 1 the third bracket of [[[]]] is one level too many, hence column 3.
    JsonRead read = readJson(c.text, 1);
    EXPECT_FALSE(read.ok) << c.text;
    EXPECT_EQ(read.error, c.error) << c.text;
    // A failed read hands back no half-built tree.
    EXPECT_EQ(read.value.kind, JsonValue::Kind::kNull) << c.text;
  }
}

TEST(JsonReader, AKeyIsNamedAsTextWhateverItHolds) {
  EXPECT_EQ(quotedJsonKey("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(quotedJsonKey("\x1b[2J\x7f\xc2\x85\xe2\x98\xba"), R"("\u001b[2J\u007f\u0085)"
                                                              "\xe2\x98\xba\"");
  EXPECT_EQ(quotedJsonKey("\xff"), "\"\xef\xbf\xbd\"");  // no UTF-8: U+FFFD
}

}  // namespace

}  // namespace exports
