// ANSI output for the PC text-mode colour byte, in the set every BBS terminal knows.
//
// A colour attribute is the PC text-mode byte: bits 0-3 the foreground 0-15,
// bits 4-6 the background 0-7, bit 7 blinking. ANSI.SYS-class terminals
// (SyncTERM, NetRunner) and xterm-like ones alike understand SGR 0 (reset),
// 1 (bold: the bright half of the foreground), 5 (blink), 30-37 and 40-47, so
// nothing else is ever sent.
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

// Appends the shortest SGR sequence that takes a terminal showing attribute
// `from` to attribute `to`; nothing when they are equal. A `from` of -1 means
// the terminal's state is unknown: the sequence then starts with a reset.
void appendSgr(std::string& out, int from, uint8_t to);

// Appends a cursor move to column, row (1-based).
void appendCursorTo(std::string& out, int column, int row);

}  // namespace term
