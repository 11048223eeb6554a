/*
 * Turns a text and a colour template into a list of cells, each a character with its attribute,
 * and draws nothing itself. paintTemplateText picks the path: a template that counts as one colour
 * goes to printedCells, which obeys colour codes, and any other to paintWords, which colours
 * letter by letter. Both paths stop at the first zero byte. paintedColours bounds the count
 * beforehand, so a colour index stays within the slots.
 */
#include "templates/template_paint.h"

#include <cstring>

namespace templates {

namespace {

bool isWhiteSpace(uint8_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

bool endsWord(uint8_t c, WordBreaks breaks) {
  if (isWhiteSpace(c)) return true;
  // strchr also finds the string's terminating zero, so without the c != 0 test a zero byte would
  // count as a separator.
  return breaks == WordBreaks::kSeparators && c != 0 && std::strchr(kWordSeparators, c) != nullptr;
}

constexpr int kLastColumn = 80;

}  // namespace

const ColorTemplate& paintingTemplate(const ColorTemplate* table, int loaded, int templateIndex) {
  if (loaded <= 0) return kNoTemplate;
  int index = templateIndex;
  if (index > loaded - 1) index = loaded - 1;
  if (index < 0) index = 0;
  return table[index];
}

std::vector<PaintedCell> printedCells(std::string_view text, uint8_t attribute,
                                      const PrintLayout& layout) {
  std::vector<PaintedCell> cells;
  int column = layout.column;
  for (char c : text) {
    auto byte = static_cast<uint8_t>(c);
    if (byte == 0) break;
    if (byte >= 0x01 && byte <= 0x07) {
      attribute = layout.codeColors[byte];
    } else if (byte == '\t') {
      // The blank comes before the test, so a tab already on a stop still moves on: from column 9
      // it writes eight blanks and ends at 17. Past column 80 it writes just one.
      do {
        cells.push_back({' ', attribute});
        ++column;
      } while ((column - 1) % 8 != 0 && column <= kLastColumn);
    } else {
      cells.push_back({byte, attribute});
      ++column;
    }
  }
  return cells;
}

int paintedColours(const ColorTemplate& tmpl) {
  int count = tmpl.count;
  if (count > kTemplateColorSlots) count = kTemplateColorSlots;
  if (count < 1) count = 1;
  return count;
}

std::vector<PaintedCell> paintTemplateText(std::string_view text, const ColorTemplate& tmpl,
                                           uint8_t attributeBefore, const PrintLayout& layout,
                                           WordBreaks breaks) {
  if (paintedColours(tmpl) == 1) return printedCells(text, tmpl.colors[0], layout);
  return paintWords(text, tmpl, attributeBefore, breaks);
}

std::vector<PaintedCell> paintWords(std::string_view text, const ColorTemplate& tmpl,
                                    uint8_t attributeBefore, WordBreaks breaks) {
  const int count = paintedColours(tmpl);
  std::vector<PaintedCell> cells;
  // Changes at word characters only, so separators repeat the last letter's colour.
  uint8_t current = attributeBefore;
  int colour = 0;
  bool inWord = false;
  for (char c : text) {
    auto byte = static_cast<uint8_t>(c);
    if (byte == 0) break;
    if (endsWord(byte, breaks)) {
      inWord = false;
      int blanks = byte == '\t' ? 4 : 1;
      for (int i = 0; i < blanks; ++i)
        cells.push_back({byte == '\t' ? uint8_t{' '} : byte, current});
      continue;
    }
    if (!inWord) {
      inWord = true;
      if (tmpl.restart != 0) colour = 0;
    }
    current = tmpl.colors[colour];
    cells.push_back({byte, current, true});
    // Restarting colours stop at the last one for the rest of a long word;
    // running colours go round.
    if (tmpl.restart != 0) {
      if (colour < count - 1) ++colour;
    } else {
      // Not reset between words: with three colours, "ab cd" takes slots 0, 1, then 2, 0.
      colour = (colour + 1) % count;
    }
  }
  return cells;
}

}  // namespace templates
