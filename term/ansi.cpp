#include "term/ansi.h"

#include <string_view>

namespace term {
namespace {

struct Look {
  int fg;  // ANSI 0-7
  int bg;  // ANSI 0-7
  bool bold;
  bool blink;
};

Look lookOf(uint8_t attribute) {
  return Look{kPcToAnsi[attribute & 7], kPcToAnsi[backgroundOf(attribute)], (attribute & 0x08) != 0,
              (attribute & 0x80) != 0};
}

void addParam(std::string& params, std::string_view p) {
  if (!params.empty()) params += ';';
  params += p;
}

std::string colourParam(char kind, int colour) {
  return std::string{kind, static_cast<char>('0' + colour)};
}

// The parameters that build `to` from the terminal's reset state: a reset and
// then only what the reset does not already give.
std::string fromReset(const Look& to) {
  std::string params = "0";
  if (to.bold) addParam(params, "1");
  if (to.blink) addParam(params, "5");
  if (to.fg != 7) addParam(params, colourParam('3', to.fg));
  if (to.bg != 0) addParam(params, colourParam('4', to.bg));
  return params;
}

// The parameters of the shortest SGR from `from` to `to` (from != to). Any
// sequence that reaches `to` either holds a reset, and then nothing before its
// last reset counts, or it holds none, and then it must name every field that
// differs; bold and blink can only go off through a reset.
std::string sgrParams(int from, uint8_t to) {
  Look want = lookOf(to);
  std::string params = fromReset(want);
  if (from >= 0) {
    Look have = lookOf(static_cast<uint8_t>(from));
    if ((!have.bold || want.bold) && (!have.blink || want.blink)) {
      std::string delta;
      if (want.bold && !have.bold) addParam(delta, "1");
      if (want.blink && !have.blink) addParam(delta, "5");
      if (want.fg != have.fg) addParam(delta, colourParam('3', want.fg));
      if (want.bg != have.bg) addParam(delta, colourParam('4', want.bg));
      if (delta.size() <= params.size()) params = delta;
    }
  }
  return params;
}

int decimalLength(int n) {
  return n >= 100 ? 3 : (n >= 10 ? 2 : 1);
}

// "ESC[" n final, the count left out when it is 1 (the default of A, B, C, D).
void appendCountedCsi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) out += std::to_string(n);
  out += final;
}
int countedCsiLength(int n) {
  return 3 + (n == 1 ? 0 : decimalLength(n));
}

// The ways of going sideways on one row; backspaces first when lengths tie.
enum class ColumnWay { kNone, kForward, kBackspaces, kBack, kReturn, kReturnForward };

ColumnWay columnWay(int from, int to, int* length) {
  if (to == from) {
    *length = 0;
    return ColumnWay::kNone;
  }
  if (to > from) {
    *length = countedCsiLength(to - from);
    return ColumnWay::kForward;
  }
  ColumnWay best = ColumnWay::kBackspaces;
  int bestLength = from - to;
  if (countedCsiLength(from - to) < bestLength) {
    best = ColumnWay::kBack;
    bestLength = countedCsiLength(from - to);
  }
  int returning = to == 1 ? 1 : 1 + countedCsiLength(to - 1);
  if (returning < bestLength) {
    best = to == 1 ? ColumnWay::kReturn : ColumnWay::kReturnForward;
    bestLength = returning;
  }
  *length = bestLength;
  return best;
}

// Down by LFs costs one byte a row, but whether an LF also returns the
// carriage depends on the line (see ansi.h); CUD keeps the column everywhere.
bool downByLineFeeds(int fromRow, int toRow) {
  int n = toRow - fromRow;
  return n > 0 && n <= countedCsiLength(n);
}

}  // namespace

void appendSgr(std::string& out, int from, uint8_t to) {
  if (from == to) return;
  out += "\x1b[";
  out += sgrParams(from, to);
  out += 'm';
}

int sgrLength(int from, uint8_t to) {
  if (from == to) return 0;
  return 3 + static_cast<int>(sgrParams(from, to).size());
}

uint8_t appendBackground(std::string& out, uint8_t from, uint8_t want) {
  if (backgroundOf(from) == backgroundOf(want)) return from;
  // Three candidates: the background alone (the rest stays), a bare reset
  // when the background wanted is black, or `want` whole.
  uint8_t candidates[3] = {static_cast<uint8_t>((from & ~0x70) | (want & 0x70)), kResetAttribute,
                           want};
  int best = -1;
  int bestTotal = 0;
  int bestOwn = 0;
  for (int i = 0; i < 3; ++i) {
    uint8_t c = candidates[i];
    if (backgroundOf(c) != backgroundOf(want)) continue;
    int own = sgrLength(from, c);
    int total = own + sgrLength(c, want);
    if (best < 0 || total < bestTotal || (total == bestTotal && own < bestOwn)) {
      best = i;
      bestTotal = total;
      bestOwn = own;
    }
  }
  appendSgr(out, from, candidates[best]);
  return candidates[best];
}

void appendCursorTo(std::string& out, int column, int row) {
  out += "\x1b[";
  if (row != 1 || column != 1) {
    out += std::to_string(row);
    if (column != 1) {
      out += ';';
      out += std::to_string(column);
    }
  }
  out += 'H';
}

int cursorToLength(int column, int row) {
  if (row == 1 && column == 1) return 3;
  return 3 + decimalLength(row) + (column != 1 ? 1 + decimalLength(column) : 0);
}

void appendRowStep(std::string& out, int fromRow, int toRow, bool lineFeeds) {
  if (toRow > fromRow) {
    int n = toRow - fromRow;
    if (lineFeeds && downByLineFeeds(fromRow, toRow)) {
      out.append(static_cast<std::size_t>(n), '\n');
    } else {
      appendCountedCsi(out, n, 'B');
    }
  } else if (toRow < fromRow) {
    appendCountedCsi(out, fromRow - toRow, 'A');
  }
}

int rowStepLength(int fromRow, int toRow, bool lineFeeds) {
  if (toRow > fromRow) {
    int n = toRow - fromRow;
    return lineFeeds && downByLineFeeds(fromRow, toRow) ? n : countedCsiLength(n);
  }
  return toRow < fromRow ? countedCsiLength(fromRow - toRow) : 0;
}

namespace {

// The sideways part of a move alone, on one row (CR, BSs, CUF, CUB, or CR and CUF).
void appendColumnStep(std::string& out, int fromColumn, int toColumn) {
  int length;
  switch (columnWay(fromColumn, toColumn, &length)) {
    case ColumnWay::kNone:
      break;
    case ColumnWay::kForward:
      appendCountedCsi(out, toColumn - fromColumn, 'C');
      break;
    case ColumnWay::kBackspaces:
      out.append(static_cast<std::size_t>(fromColumn - toColumn), '\b');
      break;
    case ColumnWay::kBack:
      appendCountedCsi(out, fromColumn - toColumn, 'D');
      break;
    case ColumnWay::kReturn:
      out += '\r';
      break;
    case ColumnWay::kReturnForward:
      out += '\r';
      appendCountedCsi(out, toColumn - 1, 'C');
      break;
  }
}

int columnStepLength(int fromColumn, int toColumn) {
  int length;
  columnWay(fromColumn, toColumn, &length);
  return length;
}

// The ways of a move that writes nothing.
enum class MoveWay { kStepped, kLineFeeds, kDirect };

// Stepped: CUU/CUD, then the sideways step, which finds the column kept.
// By LFs: after them the carriage is on its column or on column 1, so the
// sideways step starts with a CR unless the cursor was on column 1 already.
MoveWay moveWay(int fromColumn, int fromRow, int toColumn, int toRow, int* length) {
  MoveWay best = MoveWay::kDirect;
  *length = cursorToLength(toColumn, toRow);
  int stepped = rowStepLength(fromRow, toRow, false) + columnStepLength(fromColumn, toColumn);
  if (stepped <= *length) {
    best = MoveWay::kStepped;
    *length = stepped;
  }
  if (downByLineFeeds(fromRow, toRow)) {
    int fed = (toRow - fromRow) + (fromColumn != 1 ? 1 : 0) + columnStepLength(1, toColumn);
    if (fed <= *length) {
      best = MoveWay::kLineFeeds;
      *length = fed;
    }
  }
  return best;
}

}  // namespace

int cursorMoveLength(int fromColumn, int fromRow, int toColumn, int toRow) {
  int length;
  moveWay(fromColumn, fromRow, toColumn, toRow, &length);
  return length;
}

void appendCursorMove(std::string& out, int fromColumn, int fromRow, int toColumn, int toRow) {
  int length;
  switch (moveWay(fromColumn, fromRow, toColumn, toRow, &length)) {
    case MoveWay::kStepped:
      appendRowStep(out, fromRow, toRow, false);
      appendColumnStep(out, fromColumn, toColumn);
      break;
    case MoveWay::kLineFeeds:
      appendRowStep(out, fromRow, toRow, true);
      if (fromColumn != 1) out += '\r';
      appendColumnStep(out, 1, toColumn);
      break;
    case MoveWay::kDirect:
      appendCursorTo(out, toColumn, toRow);
      break;
  }
}

}  // namespace term
