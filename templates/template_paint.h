// The painting rule of a colour template as data: for a text and a template,
// the character and colour attribute of every cell the text fills.
//
// The wall paints its lines word by word: with several colours a separator
// (white space or one of wordSeparators) keeps the colour that is current and
// ends the word, a word character takes the template's next colour; with one
// colour the whole text is printed as it is, host colour codes and tabs
// included. This unit holds that rule once, free of any screen, so that the
// files made of the wall outside the door (ANSI, HTML, text) show each line
// exactly as a caller sees it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "templates/color_template.h"

namespace templates {

// The characters that end a word besides white space.
inline constexpr char kWordSeparators[] = "`~!@#$%^&*()_+|\\=-[]{};':\"/?.,<>";

// What paints when the template file held no record: light grey, one colour.
inline constexpr ColorTemplate kNoTemplate = {1, 0, {0x07}};

struct PaintedCell {
  uint8_t character;  // the CP437 byte shown
  uint8_t attribute;  // its PC text-mode colour attribute
  // The template chose this cell's colour (a word's character). A separator
  // keeps whatever colour is current, so a painter that does not know that
  // colour (a host) leaves it alone.
  bool painted = false;
  // Two cells look alike when they show the same character in the same colour.
  bool operator==(const PaintedCell& other) const {
    return character == other.character && attribute == other.attribute;
  }
};

// What ends a word. The wall ends words at white space and at its word
// separators; the editor's preview at white space only, so the closing "!" of
// its sample is the last letter of a word there.
enum class WordBreaks { kSeparators, kWhiteSpaceOnly };

// How printed text is laid out: the attributes that the colour codes 0x01 to
// 0x07 select (index 0 unused), and the column the text starts in, which tab
// stops (every 8 columns, from column 1) are counted from.
struct PrintLayout {
  const uint8_t* codeColors;  // 8 attributes
  int column = 1;
};

// The slot of the table that paints templateIndex: an index past the loaded
// ones paints with the last, a negative one with the first; with no template
// loaded, kNoTemplate.
const ColorTemplate& paintingTemplate(const ColorTemplate* table, int loaded, int templateIndex);

// Text printed as a host prints it, from layout.column on, starting in
// attribute: a colour code switches the attribute and shows nothing, a tab
// writes blanks up to the next tab stop (at most to column 80), every other
// byte is one cell. Columns past 80 are not cut: the caller lays them out.
std::vector<PaintedCell> printedCells(std::string_view text, uint8_t attribute,
                                      const PrintLayout& layout);

// How many colours a template paints with: its count within the 50 slots, and
// one for a count below 1.
int paintedColours(const ColorTemplate& tmpl);

// The word rule alone: text painted word by word with tmpl's colours (however
// many it has), separators in the colour current at them (attributeBefore
// before the first word), a tab as four blanks. A painter that prints a
// one-colour template itself (a host, the editor's console) needs no more.
std::vector<PaintedCell> paintWords(std::string_view text, const ColorTemplate& tmpl,
                                    uint8_t attributeBefore,
                                    WordBreaks breaks = WordBreaks::kSeparators);

// Text painted with tmpl, where attributeBefore is the colour current when
// painting begins (separators before the first word show in it). A count of 1
// prints the text in colors[0] as printedCells does; a count above 50 is
// painted within the 50 slots and one below 1 as one colour. With several
// colours a tab is four blanks.
std::vector<PaintedCell> paintTemplateText(std::string_view text, const ColorTemplate& tmpl,
                                           uint8_t attributeBefore, const PrintLayout& layout,
                                           WordBreaks breaks = WordBreaks::kSeparators);

}  // namespace templates
