#include "wall/host/terminal/terminal_screen.h"

#include "term/ansi.h"
#include "term/cp437.h"
#include "wall/host/host_kit.h"

void TerminalScreen::syncColor() {
  term::appendSgr(out_, shown_, color_);
  shown_ = color_;
}

void TerminalScreen::print(const char* text, std::size_t length) {
  walkPrintText(
      text, length, [this](uint8_t attribute) { color_ = attribute; },
      [this](uint8_t ch) { putChar(ch); }, [this] { return column_; });
}

void TerminalScreen::putString(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\f') {
      clearScreen();
    } else {
      putChar(static_cast<uint8_t>(*p));
    }
  }
}

bool TerminalScreen::putChar(uint8_t ch) {
  if (column_ > kScreenColumns) {
    if (row_ == kScreenRows) return false;
    // On to the next row by an explicit move: after column 80 an xterm holds
    // the cursor there waiting to wrap, others have wrapped already.
    gotoXY(1, row_ + 1);
  }
  // The last cell of the bottom row stays unwritten: a terminal that wraps at
  // once would scroll the whole screen.
  if (row_ == kScreenRows && column_ == kScreenColumns) return false;
  syncColor();
  if (utf8_) {
    term::appendCp437AsUtf8(out_, ch);
  } else {
    out_ += (ch < 0x20 || ch == 0x7F) ? '?' : static_cast<char>(ch);
  }
  ++column_;
  return true;
}

void TerminalScreen::gotoXY(int column, int row) {
  column = column < 1 ? 1 : (column > kScreenColumns ? kScreenColumns : column);
  row = row < 1 ? 1 : (row > kScreenRows ? kScreenRows : row);
  if (placed_ && column == column_ && row == row_) return;
  term::appendCursorTo(out_, column, row);
  column_ = column;
  row_ = row;
  placed_ = true;
}

void TerminalScreen::clearEol() {
  // Past the end nothing of the row is left to clear, and an xterm, still on
  // column 80, would clear the last cell written.
  if (column_ > kScreenColumns) return;
  syncColor();
  out_ += "\x1b[K";
}

void TerminalScreen::clearScreen() {
  out_ += "\x1b[0m\x1b[2J\x1b[H";
  shown_ = term::kResetAttribute;
  column_ = 1;
  row_ = 1;
  placed_ = true;
}

void TerminalScreen::eraseBack() {
  if (column_ > 1 && column_ <= kScreenColumns) {
    out_ += '\b';
    syncColor();
    out_ += " \b";
    --column_;
    return;
  }
  // The cell behind the cursor is the last of a row: past the end of this
  // one, or of the row above when the line went on at column 1.
  int row = column_ > kScreenColumns ? row_ : row_ - 1;
  if (row < 1) return;
  gotoXY(kScreenColumns, row);
  putChar(' ');
  gotoXY(kScreenColumns, row);
}

void TerminalScreen::finish() {
  out_ += "\x1b[0m\x1b[?25h";
  shown_ = term::kResetAttribute;
}
