/*
 * Finds the cheapest byte sequence for a run of frames by dynamic programming. Each frame gets a
 * FrameSearch, which computes the least total cost of ending in each SGR state; those costs are
 * the next frame's starting costs. When the last frame is reached, the frames are walked
 * backwards: each painting reports the SGR state it began in, which is the one the frame before
 * must end in. A clear cuts this chain, because it resets the colour whatever came before. The
 * searches stay alive until the walk is over, since the paintings are rebuilt from their stored
 * nodes.
 */
#include "bench/fewest_bytes.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "term/ansi.h"
#include "term/cp437.h"

namespace {

using Cell = ScreenImage::Cell;

// Marks a state as unreached; far enough below the int limit that a frame's costs can be added
// without overflow.
constexpr int kInf = 1 << 29;
constexpr int kCells = 80 * 25;
// Larger than any real cell index, so it also serves as the sentinel at the end of the next-cell
// tables.
constexpr int kNone = kCells;  // no cell left to paint
constexpr int kLastCell = kCells - 1;
constexpr int kAmbiguous = 9;  // state slot: column 80 just written, the cursor unknown
constexpr char kClear[] = "\x1b[0m\x1b[2J\x1b[H";

int columnOf(int p) {
  return p % 80 + 1;
}
int rowOf(int p) {
  return p / 80 + 1;
}
int rowStart(int p) {
  return p - p % 80;
}
int rowEnd(int p) {
  return rowStart(p) + 79;
}

// A space shows just its background, so spaces in 0x07 and 0x0E look alike and need no repainting.
// Any other character needs the whole attribute to match.
bool sameLook(const Cell& a, const Cell& b) {
  if (a.ch != b.ch) return false;
  if (a.ch == ' ') return term::backgroundOf(a.attribute) == term::backgroundOf(b.attribute);
  return a.attribute == b.attribute;
}

// A cell written with the terminal in state `sgr` shows `target`.
bool writesAs(uint8_t sgr, const Cell& target) {
  return target.ch == ' ' ? term::backgroundOf(sgr) == term::backgroundOf(target.attribute)
                          : sgr == target.attribute;
}

void appendText(std::string& out, uint8_t ch, bool utf8) {
  if (utf8) {
    term::appendCp437AsUtf8(out, ch);
  } else {
    out += (ch < 0x20 || ch == 0x7F) ? '?' : static_cast<char>(ch);
  }
}

// The lengths are taken from appendText itself, so the cost the search counts can't drift from the
// bytes paint() later emits. The table is built once, on the first call.
int textLength(uint8_t ch, bool utf8) {
  static const auto lengths = [] {
    std::array<std::array<int, 256>, 2> table{};
    for (int mode = 0; mode < 2; ++mode) {
      for (int c = 0; c < 256; ++c) {
        std::string bytes;
        appendText(bytes, static_cast<uint8_t>(c), mode == 1);
        table[static_cast<std::size_t>(mode)][static_cast<std::size_t>(c)] =
            static_cast<int>(bytes.size());
      }
    }
    return table;
  }();
  return lengths[utf8 ? 1 : 0][ch];
}

// term::sgrLength for known states, looked up.
int sgrCost(uint8_t from, uint8_t to) {
  static const auto table = [] {
    auto t = std::make_unique<std::array<std::array<uint8_t, 256>, 256>>();
    for (int f = 0; f < 256; ++f) {
      for (int x = 0; x < 256; ++x) {
        (*t)[static_cast<std::size_t>(f)][static_cast<std::size_t>(x)] =
            static_cast<uint8_t>(term::sgrLength(f, static_cast<uint8_t>(x)));
      }
    }
    return t;
  }();
  return (*table)[from][to];
}

// A state: the cursor at a cell (or behind column 80 of the row before it),
// the SGR state, and the background an EL gave this row from the cursor on.
struct Key {
  int pos;
  int slot;  // 0: no EL on this row; 1-8: EL in background slot-1; kAmbiguous
  uint8_t sgr;
  // Packs the state into one map key; slot stays within 0-9, so it fits one decimal digit.
  // Position 81, slot 2, SGR 0x1F gives (812 << 8) | 0x1F, and of() takes it apart again.
  uint32_t id() const { return (static_cast<uint32_t>(pos * 10 + slot) << 8) | sgr; }
  static Key of(uint32_t id) {
    int rest = static_cast<int>(id >> 8);
    return Key{rest / 10, rest % 10, static_cast<uint8_t>(id & 0xFF)};
  }
};

// How a state was reached, which tells paint() what bytes to emit between prev and this state.
// kStart ends the chain.
enum class Act : uint8_t { kStart, kWrite, kClearRow, kJump };

// The best way found so far into one state. A cost of kInf means the state has not been queued
// yet, which relax() relies on.
struct Node {
  int cost = kInf;
  uint32_t prev = 0;
  Act act = Act::kStart;
};

// The constructor runs the whole search; afterwards endCost is ready and paint() may be called for
// any SGR state whose endCost was reached. Both images are held by reference, and paint() still
// reads the target, so they must outlive the object.
class FrameSearch {
 public:
  FrameSearch(const ScreenImage& start, const ScreenImage& target,
              const std::array<int, 256>& startCost, bool utf8)
      : start_(start), target_(target), utf8_(utf8) {
    startPos_ = (start.cursorRow - 1) * 80 + start.cursorColumn - 1;
    finalPos_ = (target.cursorRow - 1) * 80 + target.cursorColumn - 1;
    prepare();
    search(startCost);
  }

  // Per final SGR state, the least bytes up to the end of this frame, the earlier frames' cost
  // from startCost included.
  std::array<int, 256> endCost{};

  // The cheapest painting that ends in SGR state `sgr`; *startSgr is the
  // state it began in.
  std::string paint(uint8_t sgr, uint8_t* startSgr) const {
    std::string tail;
    uint32_t id = endKey_[sgr];
    finish(Key::of(id), &tail);
    std::vector<uint32_t> path;
    // Follows prev from the end back to the start node, so path runs backwards and its last entry
    // is the start.
    for (;;) {
      path.push_back(id);
      const Node& node = nodes_.at(id);
      if (node.act == Act::kStart) break;
      id = node.prev;
    }
    std::string out;
    // Begins one short of the start node, as each step needs the pair (from, to) and nothing leads
    // into the start.
    for (std::size_t i = path.size() - 1; i-- > 0;) {
      Key from = Key::of(path[i + 1]);
      Key to = Key::of(path[i]);
      const Node& node = nodes_.at(path[i]);
      switch (node.act) {
        case Act::kWrite:
          term::appendSgr(out, from.sgr, to.sgr);
          appendText(out, targetAt(from.pos).ch, utf8_);
          break;
        case Act::kClearRow:
          term::appendSgr(out, from.sgr, to.sgr);
          out += "\x1b[K";
          break;
        case Act::kJump: {
          // The start node carries position kCells, not a real cell, so the true cursor is put in.
          // If the jump lands where the cursor already is, nothing is sent.
          int at = from.pos == kCells ? startPos_ : from.pos;  // kCells: the start
          if (from.slot == kAmbiguous) {
            term::appendCursorTo(out, columnOf(to.pos), rowOf(to.pos));
          } else if (at != to.pos) {
            term::appendCursorMove(out, columnOf(at), rowOf(at), columnOf(to.pos), rowOf(to.pos));
          }
          break;
        }
        case Act::kStart:
          break;
      }
    }
    *startSgr = Key::of(path.back()).sgr;
    return out + tail;
  }

 private:
  const Cell& targetAt(int p) const { return target_.cells[p / 80][p % 80]; }
  const Cell& startAt(int p) const { return start_.cells[p / 80][p % 80]; }
  bool blankIn(int p, int background) const {
    return targetAt(p).ch == ' ' && term::backgroundOf(targetAt(p).attribute) == background;
  }

  // Fills the lookup tables from the last cell to the first, so that each entry follows from the
  // one after it.
  void prepare() {
    nextStart_[kCells] = kNone;
    for (int p = kCells - 1; p >= 0; --p) {
      nextStart_[p] = sameLook(startAt(p), targetAt(p)) ? nextStart_[p + 1] : p;
    }
    for (int b = 0; b < 8; ++b) {
      for (int p = kCells - 1; p >= 0; --p) {
        // An EL reaches to the end of its row and no further, so past column 80 the comparison is
        // with the starting screen again. Within the row, the cells are compared with blanks of
        // background b.
        int after = p == rowEnd(p) ? nextStart_[p + 1] : nextBlank_[b][p + 1];
        nextBlank_[b][p] = blankIn(p, b) ? after : p;
      }
    }
    for (int p = kCells - 1; p >= 0; --p) {
      bool last = p == rowEnd(p);
      const Cell& t = targetAt(p);
      // One bit per background: blanks in backgrounds 0 and 4 between here and column 80 give the
      // mask 0x11. changedBlanks_ keeps just those that don't show right yet.
      unsigned bit = t.ch == ' ' ? 1u << term::backgroundOf(t.attribute) : 0u;
      blanks_[p] = (last ? 0u : blanks_[p + 1]) | bit;
      changedBlanks_[p] =
          (last ? 0u : changedBlanks_[p + 1]) | (sameLook(startAt(p), t) ? 0u : bit);
    }
  }

  // The first cell from p on that still has to change, for a state whose row
  // was cleared in background slot-1 from the cursor on.
  int nextNeed(int p, int slot) const {
    return slot == 0 ? nextStart_[p] : nextBlank_[slot - 1][p];
  }

  void relax(const Key& key, int cost, uint32_t prev, Act act) {
    uint32_t id = key.id();
    Node& node = nodes_[id];
    if (cost >= node.cost) return;
    // A state enters its position's bucket once, when first reached; a cheaper way found later
    // overwrites the node in place.
    if (node.cost == kInf) bucket_[key.pos].push_back(id);
    node = Node{cost, prev, act};
  }

  // The cheapest way from a state to the frame's final cursor once every cell
  // shows right: a plain move, or one that writes again cells of the final
  // row that show right in the current colour. Appends it when out is given.
  int finish(const Key& from, std::string* out) const {
    int column = columnOf(finalPos_);
    int row = rowOf(finalPos_);
    bool known = from.slot != kAmbiguous;
    int fromColumn = columnOf(from.pos);
    int fromRow = rowOf(from.pos);
    // Bytes needed to write the cells from first up to the final column again without changing
    // colour, or -1 if one of them would come out wrong in from.sgr.
    auto rewrite = [&](int first) {
      int length = 0;
      for (int c = first; c < column; ++c) {
        const Cell& cell = target_.cells[row - 1][c - 1];
        if (!writesAs(from.sgr, cell)) return -1;
        length += textLength(cell.ch, utf8_);
      }
      return length;
    };
    if (known && from.pos == finalPos_) return 0;
    int best = known ? term::cursorMoveLength(fromColumn, fromRow, column, row)
                     : term::cursorToLength(column, row);
    int way = 0;
    // Writing on from the cursor's column keeps it (LFs only from column 1);
    // from column 1 after a CR any step will do.
    int kept = known ? term::rowStepLength(fromRow, row, fromColumn == 1) : 0;
    int homed = known ? term::rowStepLength(fromRow, row, true) : 0;
    // Three rivals to the plain move: step to the row and write on from the current column; step,
    // send CR (the + 1) and write from column 1; or CUP to column 1 and write. From column 3 to 5,
    // CUF takes 4 bytes, while two plain ASCII cells take 2. With the cursor unknown, just the CUP
    // way remains.
    int ways[3] = {known && fromColumn < column ? kept : -1, known && column > 1 ? homed + 1 : -1,
                   column > 1 ? term::cursorToLength(1, row) : -1};
    int firsts[3] = {fromColumn, 1, 1};
    for (int w = 0; w < 3; ++w) {
      if (ways[w] < 0) continue;
      int r = rewrite(firsts[w]);
      // Strictly less, so a tie keeps the plain move.
      if (r >= 0 && ways[w] + r < best) {
        best = ways[w] + r;
        way = w + 1;
      }
    }
    if (out != nullptr) {
      switch (way) {
        case 0:
          if (known) {
            term::appendCursorMove(*out, fromColumn, fromRow, column, row);
          } else {
            term::appendCursorTo(*out, column, row);
          }
          return best;
        case 1:
          term::appendRowStep(*out, fromRow, row, fromColumn == 1);
          break;
        case 2:
          term::appendRowStep(*out, fromRow, row, true);
          *out += '\r';
          break;
        default:
          term::appendCursorTo(*out, 1, row);
      }
      for (int c = firsts[way - 1]; c < column; ++c) {
        appendText(*out, target_.cells[row - 1][c - 1].ch, utf8_);
      }
    }
    return best;
  }

  // Closes a path whose cells all show right. finish() sends no SGR, so the frame ends in the
  // state's own colour.
  void end(const Key& key, int cost) {
    int total = cost + finish(key, nullptr);
    if (total < endCost[key.sgr]) {
      endCost[key.sgr] = total;
      endKey_[key.sgr] = key.id();
    }
  }

  void search(const std::array<int, 256>& startCost) {
    endCost.fill(kInf);
    int first = nextStart_[0];
    for (int s = 0; s < 256; ++s) {
      if (startCost[static_cast<std::size_t>(s)] >= kInf) continue;
      // The start is a state of its own: from it the painting may go to the
      // first cell to change wherever it is.
      Key origin{startPos_, 0, static_cast<uint8_t>(s)};
      // Position kCells keeps the start apart from the real cells, which are visited in ascending
      // order. The first cell to change may lie before the cursor, and this jump is the one that
      // can go backwards.
      uint32_t id = (static_cast<uint32_t>(kCells * 10) << 8) | static_cast<uint32_t>(s);
      int cost = startCost[static_cast<std::size_t>(s)];
      nodes_[id] = Node{cost, 0, Act::kStart};
      // With nothing to change, or the cursor at or before the first change, painting may also
      // begin right where the cursor stands, for free.
      if (first == kNone || startPos_ <= first) relax(origin, cost, id, Act::kJump);
      if (first == kNone) continue;
      // Landing left of the first change can be cheaper: for column 3, a CR and two rewritten
      // characters may beat a longer cursor sequence.
      for (int j = rowStart(first); j <= first; ++j) {
        int move =
            term::cursorMoveLength(columnOf(startPos_), rowOf(startPos_), columnOf(j), rowOf(j));
        relax(Key{j, 0, static_cast<uint8_t>(s)}, cost + move, id, Act::kJump);
      }
    }
    // No action leads back to an earlier cell, so everything that reaches pos from before it is in
    // its bucket by the time step(pos) runs.
    for (int pos = 0; pos < kCells; ++pos) step(pos);
  }

  void step(int pos) {
    std::vector<uint32_t>& ids = bucket_[pos];
    // A clear to the end of the row, in a background some blank there needs.
    std::size_t before = ids.size();
    for (std::size_t i = 0; i < before; ++i) {
      Key key = Key::of(ids[i]);
      if (key.slot == kAmbiguous) continue;
      // A clear is tried only where it paints a needed blank. On an untouched row those are the
      // changed blanks; after an EL, blanks of other backgrounds: slot 5 with mask 0x11 leaves
      // 0x01.
      unsigned mask = key.slot == 0 ? changedBlanks_[pos] : blanks_[pos] & ~(1u << (key.slot - 1));
      int cost = nodes_[ids[i]].cost;
      for (int b = 0; b < 8; ++b) {
        if ((mask & (1u << b)) == 0) continue;
        // Every colour with that background is tried, so the SGR sent for the clear can already
        // carry the foreground of the text after it. The 3 is the length of "\x1b[K".
        for (int x = 0; x < 256; ++x) {
          if (term::backgroundOf(static_cast<uint8_t>(x)) != b) continue;
          relax(Key{pos, b + 1, static_cast<uint8_t>(x)},
                cost + sgrCost(key.sgr, static_cast<uint8_t>(x)) + 3, ids[i], Act::kClearRow);
        }
      }
    }
    // The size is read anew each time round, because an ambiguous state can add a state at this
    // very position.
    for (std::size_t i = 0; i < ids.size(); ++i) {
      uint32_t id = ids[i];
      Key key = Key::of(id);
      int cost = nodes_[id].cost;
      if (key.slot == kAmbiguous) {
        // The EL slot is gone here: column 80 was written, so pos is column 1 of an untouched row
        // and the starting screen decides what is left to do.
        int q = nextStart_[pos];
        if (q == kNone) {
          end(key, cost);
          continue;
        }
        for (int j = std::max(pos, rowStart(q)); j <= q; ++j) {
          relax(Key{j, 0, key.sgr}, cost + term::cursorToLength(columnOf(j), rowOf(j)), id,
                Act::kJump);
        }
        continue;
      }
      int q = nextNeed(pos, key.slot);
      if (q == kNone) {
        end(key, cost);
        continue;
      }
      // Cells before q show right and may be skipped, but not q itself; if q is pos, the loop is
      // empty and the cell has to be written or cleared.
      for (int j = std::max(pos + 1, rowStart(q)); j <= q; ++j) {
        // A clear still holds for cells further along the same row, but not on the next one.
        int slot = rowOf(j) == rowOf(pos) ? key.slot : 0;
        int move = term::cursorMoveLength(columnOf(pos), rowOf(pos), columnOf(j), rowOf(j));
        relax(Key{j, slot, key.sgr}, cost + move, id, Act::kJump);
      }
      if (pos == kLastCell) continue;
      const Cell& t = targetAt(pos);
      int text = textLength(t.ch, utf8_);
      // For a character just one attribute fits; for a blank any with the right background does,
      // which lets a colour change be paid early.
      for (int x = 0; x < 256; ++x) {
        if (!writesAs(static_cast<uint8_t>(x), t)) continue;
        int c = cost + sgrCost(key.sgr, static_cast<uint8_t>(x)) + text;
        // A write in column 80 leaves the cursor unknown, so the new state can go on by CUP alone.
        if (columnOf(pos) == 80) {
          relax(Key{pos + 1, kAmbiguous, static_cast<uint8_t>(x)}, c, id, Act::kWrite);
        } else {
          relax(Key{pos + 1, key.slot, static_cast<uint8_t>(x)}, c, id, Act::kWrite);
        }
      }
    }
  }

  const ScreenImage& start_;
  const ScreenImage& target_;
  bool utf8_;
  int startPos_ = 0;
  int finalPos_ = 0;
  std::array<int, kCells + 1> nextStart_{};
  std::array<std::array<int, kCells + 1>, 8> nextBlank_{};
  std::array<unsigned, kCells> blanks_{};
  std::array<unsigned, kCells> changedBlanks_{};
  std::unordered_map<uint32_t, Node> nodes_;
  // States waiting at each cell, as Key ids; step() works through one bucket at a time.
  std::array<std::vector<uint32_t>, kCells> bucket_;
  std::array<uint32_t, 256> endKey_{};
};

}  // namespace

std::size_t FewestPainting::bytes() const {
  std::size_t total = 0;
  for (const auto& f : frames) total += f.size();
  return total;
}

FewestPainting fewestPainting(const std::vector<FrameTruth>& frames, FrameRange range, bool utf8) {
  // The opening clear also guarantees that the loop below has a previous screen before it
  // dereferences one.
  if (range.last >= frames.size() || frames[range.first].clears == 0) {
    throw std::invalid_argument("a screen begins with a clear");
  }
  ScreenImage blank;
  std::vector<std::unique_ptr<FrameSearch>> searches;
  std::vector<ScreenImage> starts;
  // Each FrameSearch keeps a reference to its element of starts, so the vector must not reallocate
  // while it grows.
  starts.reserve(range.last - range.first + 1);
  std::array<int, 256> cost{};
  cost.fill(kInf);
  // A single free state is enough: the first frame's clear takes the minimum of these costs, which
  // is then 0.
  cost[0] = 0;
  const ScreenImage* previous = nullptr;
  for (std::size_t f = range.first; f <= range.last; ++f) {
    const FrameTruth& frame = frames[f];
    if (!frame.screen || frame.screen->cursorColumn > 80) {
      throw std::invalid_argument("every frame ends with a known screen and cursor");
    }
    std::array<int, 256> startCost{};
    startCost.fill(kInf);
    if (frame.clears > 0) {
      int best = kInf;
      for (int c : cost) best = std::min(best, c);
      // The clear discards the colour, so the cheapest ending of the frame before will do, and
      // just one start state is left. Two clears add 22 bytes.
      startCost[term::kResetAttribute] = best + frame.clears * static_cast<int>(sizeof kClear - 1);
      starts.push_back(blank);
    } else {
      startCost = cost;
      starts.push_back(*previous);
    }
    searches.push_back(
        std::make_unique<FrameSearch>(starts.back(), *frame.screen, startCost, utf8));
    cost = searches.back()->endCost;
    previous = &*frame.screen;
  }

  FewestPainting painting;
  painting.frames.resize(searches.size());
  auto cheapest = [](const std::array<int, 256>& c) {
    int best = 0;
    for (int s = 1; s < 256; ++s) {
      if (c[static_cast<std::size_t>(s)] < c[static_cast<std::size_t>(best)]) best = s;
    }
    return static_cast<uint8_t>(best);
  };
  uint8_t endSgr = cheapest(searches.back()->endCost);
  for (std::size_t i = searches.size(); i-- > 0;) {
    uint8_t startSgr = 0;
    std::string bytes = searches[i]->paint(endSgr, &startSgr);
    const FrameTruth& frame = frames[range.first + i];
    if (frame.clears > 0) {
      std::string clears;
      for (int c = 0; c < frame.clears; ++c) clears += kClear;
      bytes = clears + bytes;
      // Nothing after a clear depends on the colour before it, so the earlier frame may end in
      // whichever state is cheapest.
      if (i > 0) endSgr = cheapest(searches[i - 1]->endCost);
    } else {
      endSgr = startSgr;
    }
    painting.frames[i] = std::move(bytes);
  }
  return painting;
}
