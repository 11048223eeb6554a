// The virtual screen's typed line: what it shows at the screen's edges.
#include "host/virtual/virtual_host.h"

#include <gtest/gtest.h>

#include <string>

namespace vhost {

namespace {

// Where the line starts and how long it may be, for the module below.
int startColumn = 1;
int startRow = 1;
uint16_t lineLimit = 0;
std::string typedLine;

void readOneLine(host::HostContext& context, int, char**) {
  hostGotoXY(context, static_cast<int16_t>(startColumn), static_cast<int16_t>(startRow));
  char buffer[81];
  hostInput(context, buffer, lineLimit, host::kInputText);
  typedLine = buffer;
}

// Runs the module above on the host with these keys, a line of up to 20
// characters at column, row; the keys end the line.
void typeOneLine(VirtualHost& host, int column, int row, const char* keys) {
  startColumn = column;
  startRow = row;
  lineLimit = 20;
  typedLine.clear();
  host.type(keys);
  host.run(readOneLine, {"wallmodule"});
  EXPECT_FALSE(host.scriptRanOut());
}

TEST(VirtualHostTest, ATypedLineShowsItsFrontAndBackspaceTakesTheUnseenFirst) {
  const struct {
    const char* name;
    int column;
    int row;
    const char* keys;
    std::string line;
    std::string shown;  // the five cells from the start column on
    int cursorColumn;
    int cursorRow;
  } cases[] = {
      {"typed past the bottom row's end: kept unseen, taken back first", 76, 25, "abcdef\b\b\b\r",
       "abc", "abc  ", 79, 25},
      {"the unseen ones alone taken back: the screen stays", 76, 25, "abcdef\b\r", "abcde", "abcd ",
       80, 25},
      {"across a wrap: Backspace goes back to the row above", 78, 24, "abcd\b\b\b\r", "a", "a  ",
       79, 24},
      {"in the middle of a row", 10, 5, "xyz\x7f\r", "xy", "xy   ", 12, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualHost host;
    typeOneLine(host, c.column, c.row, c.keys);
    EXPECT_EQ(typedLine, c.line);
    EXPECT_EQ(host.text(c.column, c.row, 5), c.shown);
    EXPECT_EQ(host.cursorColumn(), c.cursorColumn);
    EXPECT_EQ(host.cursorRow(), c.cursorRow);
  }
}

// A byte held as the start of a UTF-8 sequence, and the byte that shows it
// was none, are two keys from one: the second is read too, as on a terminal.
TEST(VirtualHostTest, TheKeysAfterABrokenSequenceAreRead) {
  const struct {
    const char* keys;
    std::string line;
  } cases[] = {
      {"a\xc3xyz\r", "a\xc3xyz"},      // a letter breaks it off
      {"\xe2\x94q\r", "\xe2\x94q"},    // two bytes of three, then a letter
      {"caf\xc3\xa9!\r", "caf\x82!"},  // a whole sequence is its CP437 character
      {"\xc3\r", "\xc3"},              // Enter breaks it off and still ends the line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    VirtualHost host;
    typeOneLine(host, 1, 1, c.keys);
    EXPECT_EQ(typedLine, c.line);
    EXPECT_EQ(host.unreadKeys(), 0u);
  }
}

}  // namespace

}  // namespace vhost
