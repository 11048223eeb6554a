// Code page 437, the character set of the wall's texts, and its way to and from UTF-8.
//
// The module's texts are CP437 bytes (its rules are 0xC4, the editor's table uses
// 0xB3, 0xCD and 0xD8). A terminal that speaks UTF-8 gets each byte as the Unicode
// character the IBM PC showed for it; what a UTF-8 terminal types comes back as the
// CP437 byte of that character, or is refused when CP437 has none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace term {

// The character the PC showed for a byte. Bytes 0x01-0x1F and 0x7F give their
// glyphs (smiley, arrows, house), so that no byte of a text needs to reach a
// terminal as a control character; 0x00 gives a space.
char32_t cp437ToUnicode(uint8_t byte);

// The CP437 byte of a Unicode character, for 0x20-0x7E and 0x80-0xFF only (the
// bytes a caller can type); nothing when CP437 has no such character.
std::optional<uint8_t> unicodeToCp437(char32_t ch);

// Appends the UTF-8 encoding of a code point.
void appendUtf8(std::string& out, char32_t ch);

// Appends the UTF-8 form of a CP437 byte (its glyph, see cp437ToUnicode).
inline void appendCp437AsUtf8(std::string& out, uint8_t byte) {
  appendUtf8(out, cp437ToUnicode(byte));
}

}  // namespace term
