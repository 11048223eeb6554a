// The texts and colours of the wall's screens, in one place for everything
// that draws them: the wall module's own screens (screens.cpp), and the
// picture of the wall that the files made of it outside the door are drawn
// from. Part of the wall file's library, so that a drawer needs no host.
#pragma once

#include <cstdint>
#include <string>

#include "board/wall_entry.h"

namespace board {

// The one line that names the wall's makers: on the title row, swept on the
// closing screen. A macro, since the title row is built of it; it therefore
// holds no "%".
#define MURIVEX_MAKERS_NOTICE "Made by the Murivex developers, 2026"
inline constexpr char makersNotice[] = MURIVEX_MAKERS_NOTICE;

// Row 1, as hostPrintf output: the name, the version and the makers' notice in
// their host colours; it leaves code 1 current, in which the empty-wall
// message shows. The title row's version is the screen's own "1.0", not the
// package's: a new release of the programs does not change the wall's screen.
inline constexpr char kTitleRow[] = "\x03Murivex \x01v1.0 \x07 " MURIVEX_MAKERS_NOTICE "\x01";

// The rule under the title row and above the prompt row, from column 1, in
// host colour code 1.
inline std::string wallRule() {
  return std::string(77, '\xC4');
}

// What an empty wall shows, and where on the screen.
inline constexpr char kEmptyWallText[] = "Nothing on the wall!";
inline constexpr int kEmptyWallColumn = 29;
inline constexpr int kEmptyWallRow = 11;

// An entry's number ("%2d. " from column 2) and the colour its painting
// starts in; the author row's colour.
inline constexpr uint8_t kNumberColor = 0x0C;
inline constexpr uint8_t kAuthorColor = 0x08;

// The text every template paints in the template chooser.
inline constexpr char kChooserSample[] = "This is how the just-entered-text will look like...";

// An entry's second row, from column 1: the author right-aligned to column
// 56, and the date as the wall shows it ("at HH:MM on MM/DD/YY", local time)
// to column 77.
std::string authorRowOf(const WallEntry& entry);

}  // namespace board
