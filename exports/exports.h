// The wall as files for the board outside the door: an ANSI display file
// (CP437, 80 columns, a SAUCE record) for the logon sequence, plain text for
// callers without ANSI, one self-contained HTML page for the web site and JSON
// for scripts. Each is drawn from the one picture of the wall screen
// (wall_picture.h), except JSON, which holds the records themselves.
#pragma once

#include <optional>
#include <string>

#include "board/export_targets.h"
#include "exports/wall_picture.h"

namespace exports {

// ANSI: SGR 0, 1, 5, 30-37, 40-47 and CR LF only (no cursor moves, no
// clear), each row cut behind its last visible cell, then the DOS end-of-file
// byte and a SAUCE record (character data, ANSi, 80 columns, the rows).
std::string renderAnsi(const WallView& wall);
// The same rows as plain CP437 text with CR LF line ends: the rules drawn with
// '-', no colours, control bytes of the lines shown as '?'.
std::string renderText(const WallView& wall);
// One HTML page, UTF-8, styles inline, no script: every cell in its colours
// (the 16 PC colours, blink as a CSS animation), CP437 as its Unicode glyphs,
// all text escaped; it fits any width down to a phone's, and the wall's own
// rows read at 4.5:1 or more.
std::string renderHtml(const WallView& wall);
// The same wall as one <div class="murivex-wall"> with its styles inside,
// every rule scoped to it, for a board's own page to include.
std::string renderHtmlFragment(const WallView& wall);

std::string renderExport(const WallView& wall, board::ExportFormat format);

// Rows as colours and characters the way the ANSI file has them, each row
// cut behind its last visible cell and ended with lineEnd; appendCharacter
// writes one cell's CP437 byte in the output's character set.
using AppendCharacter = void (*)(std::string& out, uint8_t cp437);
std::string encodeAnsiRows(const std::vector<PictureRow>& rows, AppendCharacter appendCharacter,
                           const char* lineEnd);

// The SAUCE record's layout, for readers that check it.
inline constexpr std::size_t kSauceSize = 128;

}  // namespace exports
