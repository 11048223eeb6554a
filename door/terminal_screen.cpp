#include "door/terminal_screen.h"

#include "host/host_kit.h"
#include "term/ansi.h"
#include "term/cp437.h"

namespace door {

namespace {

// How a route begins.
enum Lead {
  kStay,          // the cursor is there already
  kMove,          // a plain move
  kStepRows,      // up or down, then the cells from the cursor's column written again
  kStepRowsHome,  // up or down and CR, then the cells from column 1 written again
  kRowStart,      // CUP to column 1 of the row, then the cells from there written again
};

// A space shows its background and nothing else.
bool sameLook(uint8_t ch, uint8_t shownAttribute, uint8_t attribute) {
  if (ch == ' ') return term::backgroundOf(shownAttribute) == term::backgroundOf(attribute);
  return shownAttribute == attribute;
}

}  // namespace

bool TerminalScreen::shows(int column, int row, uint8_t ch, uint8_t attribute) const {
  const Cell& cell = cellAt(column, row);
  return cell.known && cell.ch == ch && sameLook(ch, cell.attribute, attribute);
}

int TerminalScreen::textLength(uint8_t ch) const {
  if (!utf8_ || (ch >= 0x20 && ch < 0x7F)) return 1;
  std::string bytes;
  term::appendCp437AsUtf8(bytes, ch);
  return static_cast<int>(bytes.size());
}

void TerminalScreen::appendText(uint8_t ch) {
  term::appendCp437ForTerminal(out_, ch, utf8_, cp437_);
}

void TerminalScreen::print(const char* text, std::size_t length) {
  templates::walkPrintText(
      text, length, [this](uint8_t attribute) { color_ = attribute; },
      [this](uint8_t ch) { putChar(ch); }, [this] { return cursor_.column; });
}

void TerminalScreen::putString(const char* text) {
  host::walkPutString(
      text, [this] { clearScreen(); }, [this](uint8_t ch) { putChar(ch); });
}

bool TerminalScreen::putChar(uint8_t ch) {
  if (cursor_.column > templates::kScreenColumns && !placed_) {
    // Text written where the cursor happened to stand (a start-up message
    // before any screen) goes on as the terminal wraps it: where that is, is
    // not known, so no move can be made, and none is needed.
    cursor_.column = 1;
  }
  switch (cursor_.placeCell()) {
    case templates::ScreenCursor::Placement::kDropped:
      return false;
    case templates::ScreenCursor::Placement::kNextRow:
      // The terminal gets there by an explicit move: after column 80 an xterm
      // holds the cursor there waiting to wrap, others have wrapped already,
      // and some do not wrap at all.
      placed_ = true;
      break;
    case templates::ScreenCursor::Placement::kHere:
      break;
  }
  if (!placed_ || !shows(cursor_.column, cursor_.row, ch, color_)) writeCell(ch);
  cursor_.advance();
  return true;
}

void TerminalScreen::moveThenColour(const std::string& sgr, uint8_t next) {
  // The colour goes out before the move when the move can then write cells
  // again in it more cheaply.
  Route plain = route(cursor_.column, cursor_.row, shown_);
  Route coloured = sgr.empty() ? plain : route(cursor_.column, cursor_.row, next);
  if (coloured.length < plain.length) {
    out_ += sgr;
    shown_ = next;
    travel(coloured, cursor_.column, cursor_.row);
  } else {
    travel(plain, cursor_.column, cursor_.row);
    out_ += sgr;
    shown_ = next;
  }
}

uint8_t TerminalScreen::colourSgr(std::string& sgr, bool blank) const {
  // Once the terminal's colour is known, a blank needs only its background.
  if (blank && shown_ >= 0) {
    return term::appendBackground(sgr, static_cast<uint8_t>(shown_), color_);
  }
  term::appendSgr(sgr, shown_, color_);
  return color_;
}

void TerminalScreen::writeCell(uint8_t ch) {
  std::string sgr;
  uint8_t next = colourSgr(sgr, ch == ' ');
  if (!placed_) {
    // Where the terminal's cursor stands, whatever that is.
    out_ += sgr;
    shown_ = next;
    appendText(ch);
    return;
  }
  moveThenColour(sgr, next);
  appendText(ch);
  cellAt(cursor_.column, cursor_.row) = Cell{ch, next, true};
  if (cursor_.column == templates::kScreenColumns) {
    cursorKnown_ = false;
    wrapRow_ = cursor_.row;
  } else {
    cursorColumn_ = cursor_.column + 1;
  }
}

int TerminalScreen::rewriteLength(int from, int to, int row, int attribute) const {
  if (attribute < 0) return -1;
  int length = 0;
  for (int column = from; column < to; ++column) {
    const Cell& cell = cellAt(column, row);
    if (!cell.known || !sameLook(cell.ch, static_cast<uint8_t>(attribute), cell.attribute)) {
      return -1;
    }
    length += textLength(cell.ch);
  }
  return length;
}

TerminalScreen::Route TerminalScreen::route(int column, int row, int attribute) const {
  if (cursorKnown_ && cursorColumn_ == column && cursorRow_ == row) return Route{0, kStay, column};
  Route best{cursorKnown_ ? term::cursorMoveLength(cursorColumn_, cursorRow_, column, row)
                          : term::cursorToLength(column, row),
             kMove, column};
  auto consider = [&](int lead, int leadLength, int from) {
    int rewrite = rewriteLength(from, column, row, attribute);
    if (rewrite >= 0 && leadLength + rewrite < best.length) {
      best = Route{leadLength + rewrite, lead, from};
    }
  };
  if (cursorKnown_) {
    // Writing on from the cursor's column needs that column kept: LFs only
    // from column 1. Writing on from column 1 after a CR takes LFs anywhere.
    if (cursorColumn_ < column) {
      consider(kStepRows, term::rowStepLength(cursorRow_, row, cursorColumn_ == 1), cursorColumn_);
    }
    if (cursorColumn_ != 1 && column > 1) {
      consider(kStepRowsHome, term::rowStepLength(cursorRow_, row, true) + 1, 1);
    }
  }
  if (column > 1) consider(kRowStart, term::cursorToLength(1, row), 1);
  return best;
}

void TerminalScreen::travel(const Route& way, int column, int row) {
  switch (way.lead) {
    case kStay:
      return;
    case kMove:
      if (cursorKnown_) {
        term::appendCursorMove(out_, cursorColumn_, cursorRow_, column, row);
      } else {
        term::appendCursorTo(out_, column, row);
      }
      break;
    case kStepRows:
      term::appendRowStep(out_, cursorRow_, row, cursorColumn_ == 1);
      break;
    case kStepRowsHome:
      term::appendRowStep(out_, cursorRow_, row, true);
      out_ += '\r';
      break;
    case kRowStart:
      term::appendCursorTo(out_, 1, row);
      break;
  }
  if (way.lead != kMove) {
    for (int c = way.from; c < column; ++c) {
      Cell& cell = cellAt(c, row);
      appendText(cell.ch);
      cell.attribute = static_cast<uint8_t>(shown_);
    }
  }
  cursorKnown_ = true;
  cursorColumn_ = column;
  cursorRow_ = row;
  wrapRow_ = 0;
}

void TerminalScreen::gotoXY(int column, int row) {
  cursor_.place(column, row);
  placed_ = true;
}

void TerminalScreen::clearEol() {
  // Past the end nothing of the row is left to clear, and an xterm, still on
  // column 80, would clear the last cell written.
  if (cursor_.column > templates::kScreenColumns) return;
  if (!placed_) {
    shown_ = colourSgr(out_, true);
    out_ += "\x1b[K";
    return;
  }
  int last = 0;  // the last cell that does not show a blank in this background yet
  for (int c = cursor_.column; c <= templates::kScreenColumns; ++c) {
    if (!shows(c, cursor_.row, ' ', color_)) last = c;
  }
  if (last == 0) return;
  // A cell or two are cheaper written as spaces than cleared.
  if (last - cursor_.column + 1 < 3 &&
      !(cursor_.row == templates::kScreenRows && last == templates::kScreenColumns)) {
    int start = cursor_.column;
    while (cursor_.column <= last) putChar(' ');
    cursor_.column = start;
    return;
  }
  std::string sgr;
  uint8_t next = colourSgr(sgr, true);
  moveThenColour(sgr, next);
  out_ += "\x1b[K";
  for (int c = cursor_.column; c <= templates::kScreenColumns; ++c)
    cellAt(c, cursor_.row) = Cell{' ', next, true};
}

void TerminalScreen::clearScreen() {
  // Always sent whole: a clear is how a garbled screen is repaired.
  out_ += "\x1b[0m\x1b[2J\x1b[H";
  shown_ = term::kResetAttribute;
  for (auto& row : cells_) {
    for (auto& cell : row) cell = Cell{' ', term::kResetAttribute, true};
  }
  cursor_ = templates::ScreenCursor{};
  placed_ = true;
  cursorKnown_ = true;
  cursorColumn_ = 1;
  cursorRow_ = 1;
  wrapRow_ = 0;
}

void TerminalScreen::eraseBack() {
  if (!placed_) {
    // Nothing is known of where the line stands: step back and blank the cell.
    if (cursor_.column <= 1 || cursor_.column > templates::kScreenColumns) return;
    out_ += '\b';
    writeCell(' ');
    out_ += '\b';
    --cursor_.column;
    return;
  }
  // The cell behind the cursor: on this row, or the last of the row above
  // when the line went on at column 1.
  int column = cursor_.column - 1;
  int row = cursor_.row;
  if (cursor_.column == 1) {
    if (cursor_.row == 1) return;
    column = templates::kScreenColumns;
    --row;
  }
  if (column > templates::kScreenColumns) column = templates::kScreenColumns;
  cursor_.column = column;
  cursor_.row = row;
  if (!shows(column, row, ' ', color_)) writeCell(' ');
}

void TerminalScreen::settleCursor() {
  if (!placed_) return;
  if (cursor_.column > templates::kScreenColumns) {
    // Behind the end of the row: where the terminal stands after writing
    // column 80, or else on column 80.
    if (!cursorKnown_ && wrapRow_ == cursor_.row) return;
    if (!(cursorKnown_ && cursorColumn_ == templates::kScreenColumns &&
          cursorRow_ == cursor_.row)) {
      travel(route(templates::kScreenColumns, cursor_.row, shown_), templates::kScreenColumns,
             cursor_.row);
    }
    return;
  }
  travel(route(cursor_.column, cursor_.row, shown_), cursor_.column, cursor_.row);
}

std::string& TerminalScreen::pending() {
  settleCursor();
  return out_;
}

void TerminalScreen::finish() {
  settleCursor();
  out_ += kCleanTerminal;
  shown_ = term::kResetAttribute;
}

}  // namespace door
