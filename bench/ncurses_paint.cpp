#include "ncurses_paint.h"

#include <curses.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "term/ansi.h"

namespace {

long sizeOf(std::FILE* file) {
  // Bytes still in the stdio buffer are not in the file's size yet.
  std::fflush(file);
  struct stat st {};
  return ::fstat(fileno(file), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

}  // namespace

long ncursesBytes(const std::vector<FrameTruth>& frames, FrameRange range,
                  const std::string& term) {
  // One stand-in character for each byte the frames show.
  char standIn[256] = {};
  bool used[128] = {};
  for (std::size_t f = range.first; f <= range.last; ++f) {
    for (const auto& row : frames[f].screen->cells) {
      for (const auto& cell : row) {
        if (cell.ch >= 0x20 && cell.ch < 0x7F) used[cell.ch] = true;
      }
    }
  }
  int spare = 0x21;
  for (int b = 0; b < 256; ++b) {
    if (b >= 0x20 && b < 0x7F) {
      standIn[b] = static_cast<char>(b);
      continue;
    }
    while (spare < 0x7F && used[spare]) ++spare;
    standIn[b] = spare < 0x7F ? static_cast<char>(spare++) : '#';
  }

  ::setenv("LINES", "25", 1);
  ::setenv("COLUMNS", "80", 1);
  std::FILE* out = std::tmpfile();
  std::FILE* in = std::fopen("/dev/null", "r");
  if (out == nullptr || in == nullptr) return -1;
  SCREEN* screen = newterm(term.c_str(), out, in);
  if (screen == nullptr) return -1;
  set_term(screen);
  start_color();
  // Pair 0 is the terminal's own colours, white on black: what a clear leaves.
  use_default_colors();
  // The 64 colour pairs: white on black is pair 0, the others 1-63.
  short pairOf[8][8] = {};
  short next = 1;
  for (short fg = 0; fg < 8; ++fg) {
    for (short bg = 0; bg < 8; ++bg) {
      // Skipped, so pairOf[7][0] keeps its initial 0, the default pair.
      if (fg == 7 && bg == 0) continue;
      if (next < COLOR_PAIRS) init_pair(next, fg, bg);
      pairOf[fg][bg] = next++;
    }
  }
  refresh();
  long before = sizeOf(out);
  for (std::size_t f = range.first; f <= range.last; ++f) {
    const ScreenImage& image = *frames[f].screen;
    // Makes the next refresh clear the terminal and repaint everything instead of sending
    // differences.
    if (frames[f].clears > 0) clearok(curscr, TRUE);
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        if (row == 25 && column == 80) continue;
        const auto& cell = image.at(column, row);
        // Curses numbers its colours in ANSI order, the attribute's in PC order.
        int fg = term::kPcToAnsi[cell.attribute & 7];
        int bg = term::kPcToAnsi[(cell.attribute >> 4) & 7];
        chtype look = COLOR_PAIR(pairOf[fg][bg]);
        if (cell.attribute & 0x08) look |= A_BOLD;
        if (cell.attribute & 0x80) look |= A_BLINK;
        mvaddch(row - 1, column - 1, static_cast<unsigned char>(standIn[cell.ch]) | look);
      }
    }
    move(image.cursorRow - 1, image.cursorColumn - 1);
    refresh();
  }
  // Taken before endwin(), whose closing output would otherwise be counted.
  long after = sizeOf(out);
  endwin();
  delscreen(screen);
  std::fclose(out);
  std::fclose(in);
  return before < 0 || after < 0 ? -1 : after - before;
}
