// ANSI output for the PC text-mode colour byte and the cursor, in the set every
// BBS terminal knows.
//
// A colour attribute is the PC text-mode byte: bits 0-3 the foreground 0-15,
// bits 4-6 the background 0-7, bit 7 blinking. ANSI.SYS-class terminals
// (SyncTERM, NetRunner) and xterm-like ones alike understand SGR 0 (reset),
// 1 (bold: the bright half of the foreground), 5 (blink), 30-37 and 40-47, so
// nothing else is ever sent. The cursor is moved with CR, LF, BS and CSI A, B,
// C, D and H only, which ANSI.SYS has too.
//
// Every sequence here is the shortest of its kind, because on a 2400 bps line
// each byte is a caller's 4 ms: the length functions tell what the append
// functions would send, so that a caller can weigh one way of painting against
// another before it sends anything.
#pragma once

#include <cstdint>
#include <string>

namespace term {

// ANSI numbers the colours red-green-blue as bits 0-1-2; the PC numbers them
// blue-green-red. This table turns a PC colour 0-7 into its ANSI colour.
inline constexpr uint8_t kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// And back: an ANSI colour 0-7 to its PC colour.
inline constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What the terminal shows after SGR 0.
inline constexpr uint8_t kResetAttribute = 0x07;

// The background colour 0-7 of an attribute.
inline constexpr int backgroundOf(uint8_t attribute) {
  return (attribute >> 4) & 7;
}

// Appends the shortest SGR sequence that takes a terminal showing attribute
// `from` to attribute `to`; nothing when they are equal. A `from` of -1 means
// the terminal's state is unknown: the sequence then starts with a reset.
void appendSgr(std::string& out, int from, uint8_t to);
// The length of what appendSgr appends.
int sgrLength(int from, uint8_t to);

// For a cell that shows nothing but its background (a space, or what a clear
// to the end of the row leaves): appends the shortest SGR that gives a
// terminal showing `from` the background of `want`, and returns the attribute
// it then shows. Among equally short ways it takes the one from which `want`
// itself is cheapest to reach, since the text that follows is mostly in it.
uint8_t appendBackground(std::string& out, uint8_t from, uint8_t want);

// Positions are 1-based on the 80 x 25 screen.
//
// Appends a cursor position (CUP) with the parameters a terminal defaults
// left out: "ESC[H" for 1,1, "ESC[5H" for column 1 of row 5.
void appendCursorTo(std::string& out, int column, int row);
int cursorToLength(int column, int row);

// An LF moves down a row, and on some lines it also returns the carriage: a
// BBS that bridges a door's output (ENiGMA½, and others) turns every LF into
// CR LF, while a terminal reached directly keeps the column. So an LF goes out
// only where both come to the same: on column 1, or with a CR after it.

// Appends the cheapest move between two known positions that writes nothing:
// CUP, or an up or down step (LFs or CUU/CUD) with a sideways one (CR, BSs,
// CUF/CUB). Never a move that could scroll: an LF goes out only on a row above
// the target, so never on row 25.
void appendCursorMove(std::string& out, int fromColumn, int fromRow, int toColumn, int toRow);
int cursorMoveLength(int fromColumn, int fromRow, int toColumn, int toRow);

// The up-or-down part of a move alone (LFs, CUU or CUD): down by LFs only when
// lineFeeds says the column after the step does not matter (the cursor is on
// column 1, or a CR follows); else the column is kept (CUD).
void appendRowStep(std::string& out, int fromRow, int toRow, bool lineFeeds);
int rowStepLength(int fromRow, int toRow, bool lineFeeds);

}  // namespace term
