/*
 * Judges terminal output in one pass from the front, stopping at the first thing not on its list.
 * onlyHostSequences walks the bytes and hands each ESC to csiAllowed, which shares its index and
 * leaves it past an accepted sequence. Text is then taken byte by byte, or decoded as UTF-8. The
 * reason is written only on refusal.
 */
#include "fuzz/fuzz_check.h"

#include <cstdint>

namespace {

bool sgrParameterAllowed(int p) {
  return p == 0 || p == 1 || p == 5 || (p >= 30 && p <= 37) || (p >= 40 && p <= 47);
}

// Checks the CSI sequence at out[i] (ESC already seen); moves i past it.
bool csiAllowed(const std::string& out, std::size_t& i, std::string* why) {
  std::size_t start = i;
  if (i + 1 >= out.size() || out[i + 1] != '[') {
    *why = "ESC not followed by [ at " + std::to_string(start);
    return false;
  }
  i += 2;
  bool privateMode = i < out.size() && out[i] == '?';
  if (privateMode) ++i;
  std::string params;
  while (i < out.size() && ((out[i] >= '0' && out[i] <= '9') || out[i] == ';')) params += out[i++];
  // The final byte must still follow the parameters: "ESC[12;" runs out here and is reported at
  // its ESC.
  if (i >= out.size()) {
    *why = "cut-off sequence at " + std::to_string(start);
    return false;
  }
  char final = out[i++];
  if (privateMode) {
    if (params == "25" && (final == 'h' || final == 'l')) return true;
    *why = "private mode " + params + final;
    return false;
  }
  switch (final) {
    case 'm': {
      // An empty field passes, so "ESC[m" and "ESC[;31m" are accepted. In "0;38;5;1" the 0 passes
      // and 38 is refused, which stops 256-colour forms before their later fields are looked at.
      std::size_t p = 0;
      while (p <= params.size()) {
        std::size_t end = params.find(';', p);
        if (end == std::string::npos) end = params.size();
        std::string field = params.substr(p, end - p);
        if (!field.empty() && !sgrParameterAllowed(std::stoi(field))) {
          *why = "SGR parameter " + field;
          return false;
        }
        p = end + 1;
      }
      return true;
    }
    case 'H':
    case 'f':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'G':
    case 'K':
      return true;
    // Only the full clear passes; a bare J or "1J" falls through to the refusal below.
    case 'J':
      if (params == "2") return true;
      break;
    default:
      break;
  }
  *why = std::string("sequence ") + params + final + " at " + std::to_string(start);
  return false;
}

}  // namespace

bool onlyHostSequences(const std::string& out, bool utf8, std::string* why) {
  for (std::size_t i = 0; i < out.size();) {
    auto c = static_cast<uint8_t>(out[i]);
    if (c == 0x1B) {
      if (!csiAllowed(out, i, why)) return false;
      continue;
    }
    if (c == '\r' || c == '\n' || c == '\b') {
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      *why = "control byte " + std::to_string(c) + " at " + std::to_string(i);
      return false;
    }
    // On an 8-bit line bytes from 0x80 up are glyphs, so even 0x9B passes here.
    if (c < 0x80 || !utf8) {
      ++i;
      continue;
    }
    // Counts the continuation bytes due. Stray continuations, C0 and C1 (only overlong forms) and
    // leads from F5 up (past U+10FFFF) give -1.
    int more = c >= 0xF5 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
    if (more < 0 || i + static_cast<std::size_t>(more) >= out.size()) {
      *why = "bad UTF-8 lead at " + std::to_string(i);
      return false;
    }
    // The mask keeps the lead's payload bits: E2 94 80 starts as 2, becomes 0x94, then 0x2500.
    char32_t cp = c & (more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07);
    for (int k = 1; k <= more; ++k) {
      auto b = static_cast<uint8_t>(out[i + static_cast<std::size_t>(k)]);
      if ((b & 0xC0) != 0x80) {
        *why = "bad UTF-8 continuation at " + std::to_string(i);
        return false;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    // C2 9B is well-formed but decodes to U+009B, the one-character form of CSI, so the check
    // needs the decoded value, not the bytes.
    if (cp >= 0x80 && cp <= 0x9F) {
      *why = "C1 control at " + std::to_string(i);
      return false;
    }
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}
