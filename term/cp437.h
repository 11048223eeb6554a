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
#include <string_view>

namespace term {

// The character the PC showed for a byte. Bytes 0x01-0x1F and 0x7F give their
// glyphs (smiley, arrows, house), so that no byte of a text needs to reach a
// terminal as a control character; 0x00 gives a space.
char32_t cp437ToUnicode(uint8_t byte);

// The CP437 byte of a Unicode character, for 0x20-0x7E and 0x80-0xFF only (the
// bytes a caller can type); nothing when CP437 has no such character.
std::optional<uint8_t> unicodeToCp437(char32_t ch);

// The byte 0x01-0xFF whose glyph ch is (cp437ToUnicode turned round), for a
// text stored as Unicode whose every byte comes back, the glyphs of control
// bytes too; nothing when no byte has that glyph.
std::optional<uint8_t> glyphToCp437(char32_t ch);

// Appends the UTF-8 encoding of a code point.
void appendUtf8(std::string& out, char32_t ch);

// Reads one UTF-8 sequence of text at `at` as UTF-8 decoders must: only the
// shortest form, no surrogate, nothing past U+10FFFF. kChar gives the
// character and moves at past it; at stays where it was otherwise.
enum class Utf8Read { kChar, kCutShort, kInvalid };
Utf8Read readUtf8(std::string_view text, std::size_t& at, char32_t& ch);

// Appends the UTF-8 form of a CP437 byte (its glyph, see cp437ToUnicode).
inline void appendCp437AsUtf8(std::string& out, uint8_t byte) {
  appendUtf8(out, cp437ToUnicode(byte));
}

// Appends one CP437 byte of a text as a terminal is sent it: to a UTF-8
// terminal its glyph; to any other the byte itself, but '?' for a control
// byte (below 0x20, and 0x7F) and, unless the terminal is known to show CP437,
// for 0x80-0x9F, which an 8-bit terminal reads as C1 controls (0x9B is CSI).
// So no byte of a stored text reaches a terminal as a control.
inline void appendCp437ForTerminal(std::string& out, uint8_t byte, bool utf8, bool cp437) {
  if (utf8) {
    appendCp437AsUtf8(out, byte);
    return;
  }
  bool control = byte < 0x20 || byte == 0x7F || (!cp437 && byte >= 0x80 && byte <= 0x9F);
  out += control ? '?' : static_cast<char>(byte);
}

}  // namespace term
