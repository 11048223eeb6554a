/*
 * Runs short drawing scripts against a terminal screen in memory and compares the exact bytes they
 * would send. A screen remembers colour, cursor and cell contents, and defers moves and colour
 * changes until something visible needs them, so a wrong guess in that state shows up as extra or
 * absent bytes. Taking the pending output also sends a move still outstanding. Later tests check
 * that text bytes come out as printable glyphs, and that the plain-text writer for callers without
 * ANSI keeps to text and line ends.
 */
#include "door/terminal_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/plain_text.h"

namespace door {

namespace {

// The bytes one sequence of calls sends, on a screen whose state is unknown.
std::string bytesOf(bool utf8, const std::function<void(TerminalScreen&)>& draw) {
  TerminalScreen screen(utf8);
  draw(screen);
  return screen.pending();
}

// The bytes of `draw` alone, once the colour and the cursor are settled.
std::string cellsOf(bool utf8, const std::function<void(TerminalScreen&)>& draw) {
  TerminalScreen screen(utf8);
  // The x forces out the first colour reset; clearing the output then keeps the screen's knowledge
  // but drops those bytes. Without this, expected glyphs would be preceded by an escape sequence.
  screen.gotoXY(1, 1);
  screen.putChar('x');
  screen.pending().clear();
  draw(screen);
  return screen.pending();
}

struct ByteCase {
  const char* name;
  std::function<void(TerminalScreen&)> draw;
  std::string expected;
};

// Colours are PC text attributes: the low four bits are the foreground, bits 4 to 6 the
// background, bit 7 blink. PC and ANSI number colours differently, so background 1 in 0x1F becomes
// 44 and 4 in 0x4F becomes 41; 0x8E becomes 1;5;33.
TEST(TerminalScreenTest, SendsColourAndMovesOnlyWhenTheTerminalNeedsThem) {
  // The reset comes first because many terminals erase in the current background; the final H is
  // needed since 2J does not home the cursor.
  const std::string clear = "\x1b[0m\x1b[2J\x1b[H";
  const ByteCase cases[] = {
      {"the first cell resets the unknown colour", [](TerminalScreen& s) { s.print("ab", 2); },
       "\x1b[0mab"},
      {"colours set and set back before any cell cost nothing",
       [](TerminalScreen& s) {
         s.setColor(0x0E);
         s.setColor(0x07);
         s.print("a", 1);
         // No cell follows, so this colour must leave no bytes.
         s.setColor(0x4F);
       },
       "\x1b[0ma"},
      {"colour codes switch to the host colours, each sent once",
       [](TerminalScreen& s) { s.print("\x03Y\x03y\x07W", 6); }, "\x1b[0;1;33mYy\x1b[37mW"},
      {"moves go out only with a cell or the output, the cheapest way from the real cursor",
       [](TerminalScreen& s) {
         s.gotoXY(5, 3);
         s.gotoXY(5, 3);
         s.putChar('a');
         s.gotoXY(6, 3);
         s.gotoXY(40, 9);
         // The real cursor is still at column 6 of row 3, as the move to 40,9 was replaced before
         // any cell. LF goes down one row and CR returns to column 1, shorter than an addressed
         // move.
         s.gotoXY(1, 4);
       },
       "\x1b[3;5H\x1b[0ma\n\r"},
      {"a space needs only its background: no colour, no reset for bright or blink",
       [](TerminalScreen& s) {
         s.clearScreen();
         s.setColor(0x8E);
         s.print("ab", 2);
         s.gotoXY(1, 1);
         s.setColor(0x0C);
         s.putChar(' ');
         s.setColor(0x07);
         s.putChar(' ');
       },
       clear + "\x1b[1;5;33mab\r  "},
      {"spaces on a cleared screen are blank already; the blanks before text are cheaper "
       "written than skipped",
       [](TerminalScreen& s) {
         s.clearScreen();
         s.gotoXY(70, 2);
         s.print("z   ", 4);
         // The row's column 1 is skipped by the move, yet it is known to be blank: after LF and
         // CR, two spaces reach column 3 in fewer bytes than a cursor-forward sequence.
         s.gotoXY(2, 3);
         s.print(" 1", 2);
       },
       clear + "\n\x1b[69Cz\n\r  1"},
      {"cells that already show what is written are not sent again",
       [](TerminalScreen& s) {
         s.clearScreen();
         s.setColor(0x1F);
         s.print("abc", 3);
         s.gotoXY(1, 1);
         s.print("abc", 3);
         s.setColor(0x0F);
         s.gotoXY(2, 1);
         // The repeated abc sent nothing, so the real cursor is still on column 4 and two
         // backspaces reach column 2. The letter is unchanged, but its background is not, so the
         // cell goes out again.
         s.putChar('b');
       },
       clear + "\x1b[1;44mabc\b\b\x1b[40mb"},
      {"a clear always goes out whole, also on a clear screen",
       [](TerminalScreen& s) { s.putString("\f\f"); }, clear + clear},
      {"a clear to the end of the row takes the current background",
       [](TerminalScreen& s) {
         s.clearScreen();
         s.setColor(0x4F);
         s.clearEol();
       },
       clear + "\x1b[1;41m\x1b[K"},
      {"a row blank in that background already needs no clear; a cell or two are written",
       [](TerminalScreen& s) {
         s.clearScreen();
         s.setColor(0x0E);
         s.gotoXY(1, 5);
         s.print("ab", 2);
         s.gotoXY(1, 4);
         s.clearEol();
         s.gotoXY(1, 5);
         s.setColor(0x07);
         // Only columns 1 and 2 hold text, and two spaces are shorter than the three bytes of ESC
         // [ K. The clear on row 4 above sent nothing at all.
         s.clearEol();
         s.gotoXY(1, 5);
       },
       clear + "\n\n\n\n\x1b[1;33mab\r  \r"},
      {"a screen clear is black and the current colour comes back with the next cell",
       [](TerminalScreen& s) {
         s.setColor(0x1F);
         s.putString("a\fb");
       },
       "\x1b[0;1;44ma" + clear + "\x1b[1;44mb"},
      {"text goes on at the next row by an explicit move",
       [](TerminalScreen& s) {
         s.gotoXY(79, 2);
         // The b fills column 80. Where the cursor stands after that depends on the terminal's
         // wrapping, so c is preceded by an absolute address for row 3.
         s.print("abc", 3);
       },
       "\x1b[2;79H\x1b[0mab\x1b[3Hc"},
      {"the last cell of the bottom row is never written, nor an LF sent on that row",
       [](TerminalScreen& s) {
         s.clearScreen();
         s.gotoXY(78, 25);
         // Only a and b fit, on columns 78 and 79; a character in the bottom right cell could
         // scroll the whole screen. The rest is dropped and the real cursor stays on column 80,
         // hence one row up and two backspaces afterwards.
         s.print("abcd", 4);
         s.putChar('e');
         s.gotoXY(78, 24);
       },
       clear + "\x1b[25;78Hab\x1b[A\b\b"},
      {"past the end of a row nothing is left to clear",
       [](TerminalScreen& s) {
         s.gotoXY(80, 1);
         s.putChar('x');
         // A terminal that delays its wrap still has the cursor on column 80, where ESC [ K would
         // wipe out the x just written.
         s.clearEol();
       },
       "\x1b[1;80H\x1b[0mx"},
      {"the end leaves default colours and a visible cursor",
       [](TerminalScreen& s) {
         s.setColor(0x8E);
         s.putChar('x');
         s.finish();
       },
       "\x1b[0;1;5;33mx\x1b[0m\x1b[?25h"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bytesOf(true, c.draw), c.expected) << c.name;
  }
}

TEST(TerminalScreenTest, TracksTheCursorThroughTabsWrapsAndErasing) {
  TerminalScreen s(true);
  s.gotoXY(3, 1);
  s.print("\tX", 2);  // spaces up to column 8, X on column 9
  EXPECT_EQ(s.column(), 10);
  EXPECT_EQ(s.pending(), "\x1b[1;3H\x1b[0m      X");

  s.gotoXY(80, 5);
  s.putChar('a');
  s.putChar('b');  // on column 1 of row 6
  s.pending().clear();
  s.eraseBack();
  EXPECT_EQ(s.pending(), "\b \b");
  EXPECT_EQ(s.column(), 1);
  s.pending().clear();
  // Backspace does not reliably cross a row boundary, so the cell is addressed absolutely, and
  // again after the space because writing column 80 leaves the cursor uncertain.
  s.eraseBack();  // back over the wrap onto column 80 of row 5
  EXPECT_EQ(s.pending(), "\x1b[5;80H \x1b[5;80H");
  EXPECT_EQ(s.column(), 80);
  EXPECT_EQ(s.row(), 5);
}

struct GlyphCase {
  bool utf8;
  std::function<void(TerminalScreen&)> draw;
  std::string expected;
};

// On UTF-8 a byte becomes the Unicode form of its CP437 glyph, such as 0x1B to a left arrow.
// Otherwise control bytes and 0x7F become a question mark, while bytes from 0x80 up pass
// unchanged.
TEST(TerminalScreenTest, ShowsControlBytesOfTextsAsGlyphs) {
  const GlyphCase cases[] = {
      {true, [](TerminalScreen& s) { s.print("\x1b[6n", 4); }, "\xe2\x86\x90[6n"},
      {true, [](TerminalScreen& s) { s.putString("\x1b[2J\r\n"); },
       "\xe2\x86\x90[2J\xe2\x99\xaa\xe2\x97\x99"},
      {true, [](TerminalScreen& s) { s.putChar('\x03'); }, "\xe2\x99\xa5"},  // no colour code
      {true, [](TerminalScreen& s) { s.putChar('\f'); }, "\xe2\x99\x80"},
      {true, [](TerminalScreen& s) { s.print("\xc4\xb3\x9b\x7f", 4); },
       "\xe2\x94\x80\xe2\x94\x82\xc2\xa2\xe2\x8c\x82"},
      {false, [](TerminalScreen& s) { s.print("\x1b[2J\xc4\xb3", 6); }, "?[2J\xc4\xb3"},
      {false, [](TerminalScreen& s) { s.putString("\b\x7f\x9b"); }, "??\x9b"},
      {false, [](TerminalScreen& s) { s.putChar('\x03'); }, "?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cellsOf(c.utf8, c.draw), c.expected);
  }
}

TEST(TerminalScreenTest, NoByteOfATextLeavesAsAControlCharacter) {
  for (bool utf8 : {true, false}) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string out = cellsOf(utf8, [byte](TerminalScreen& s) {
        s.putChar(static_cast<uint8_t>(byte));
        char text[2] = {static_cast<char>(byte), '\0'};
        // Form feed is left out because putString takes it as a screen clear, which rightly sends
        // ESC; a zero byte would just make an empty string. Both still go through putChar above.
        if (byte != '\f' && byte != 0) s.putString(text);
      });
      // Empty output would let the loop below pass without checking anything.
      ASSERT_FALSE(out.empty());
      for (std::size_t i = 0; i < out.size(); ++i) {
        auto b = static_cast<uint8_t>(out[i]);
        ASSERT_TRUE(b >= 0x20 && b != 0x7F) << "byte " << byte << " utf8 " << utf8;
        // Nor as a C1 control (U+0080-U+009F) on a UTF-8 terminal.
        if (utf8 && b == 0xC2 && i + 1 < out.size()) {
          // U+009B, for example, is C2 9B in UTF-8 and acts as a one-character CSI on some
          // terminals; A0 is the first second byte past that range.
          ASSERT_GE(static_cast<uint8_t>(out[i + 1]), 0xA0) << "byte " << byte;
        }
      }
    }
  }
}

// A caller without ANSI: colour codes dropped, no control byte (ESC least of
// all) and no C1 byte on a terminal of unknown 8-bit set, a tab as spaces to
// its stop, another row a fresh line, and the text ended on one.
TEST(PlainTextTest, SendsTextOnlyAndRowsAsLineEnds) {
  struct {
    bool utf8;
    bool cp437;
    std::string shown;
  } cases[] = {
      {false, true, "Hi ?[2J\x9b\xc4       x\r\nrow\r\n"},
      {false, false, "Hi ?[2J?\xc4       x\r\nrow\r\n"},
      {true, false, "Hi \xe2\x86\x90[2J\xc2\xa2\xe2\x94\x80       x\r\nrow\r\n"},
  };
  for (const auto& c : cases) {
    PlainText plain(c.utf8, c.cp437);
    // The first row given is only a starting point and sends no line end; repeating row 3 later
    // sends none either, whereas row 4 does.
    plain.gotoRow(3);
    // Nine cells precede the tab, with the colour code taking none, so seven spaces lead to the
    // stop after column 16 and x lands on column 17. The count is in cells, not bytes: the UTF-8
    // case sends more bytes but the same seven spaces.
    const char text[] = "\x02Hi \x1b[2J\x9b\xc4\tx";
    plain.print(text, sizeof text - 1);
    plain.gotoRow(3);
    plain.gotoRow(4);
    plain.putString("row");
    plain.finish();
    EXPECT_EQ(plain.pending(), c.shown) << c.utf8 << c.cp437;
  }
}

}  // namespace

}  // namespace door
