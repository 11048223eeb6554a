#include "term/keys.h"

#include "term/cp437.h"

namespace term {

std::optional<Key> KeyDecoder::feed(uint8_t byte) {
  switch (state_) {
    case State::kGround:
      break;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        csiHasParams_ = false;
      } else if (byte == 'O') {
        state_ = State::kSs3;
      } else if (byte == 0x1B) {
        // ESC ESC: the first was a key of its own; the second may start a sequence.
        return Key{KeyKind::kOther, 0};
      } else {
        // ESC and a character: Alt plus that key.
        state_ = State::kGround;
        return Key{KeyKind::kOther, 0};
      }
      return std::nullopt;
    case State::kCsi:
      if (byte == 0x1B) {
        // A cut-off sequence; the ESC starts the next one, whose bytes must
        // not come out as typing.
        state_ = State::kEscape;
        return Key{KeyKind::kOther, 0};
      }
      if (byte >= 0x20 && byte <= 0x3F) {  // parameters and intermediates
        csiHasParams_ = true;
        return std::nullopt;
      }
      state_ = State::kGround;
      if (byte == 'D' && !csiHasParams_) return Key{KeyKind::kLeft, 0};
      return Key{KeyKind::kOther, 0};  // the final byte (or a stray byte) ends it
    case State::kSs3:
      if (byte == 0x1B) {
        state_ = State::kEscape;
        return Key{KeyKind::kOther, 0};
      }
      state_ = State::kGround;
      if (byte == 'D') return Key{KeyKind::kLeft, 0};
      return Key{KeyKind::kOther, 0};
    case State::kUtf8:
      if ((byte & 0xC0) == 0x80) {
        codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
        if (--utf8Left_ > 0) return std::nullopt;
        state_ = State::kGround;
        if (auto cp = unicodeToCp437(codePoint_)) return Key{KeyKind::kChar, *cp};
        return Key{KeyKind::kOther, 0};  // CP437 has no such character: refused
      }
      // A broken sequence is dropped; the byte that broke it starts afresh.
      state_ = State::kGround;
      if (auto key = feed(byte)) return key;
      return Key{KeyKind::kOther, 0};
  }

  if (byte == 0x1B) {
    state_ = State::kEscape;
    return std::nullopt;
  }
  if (utf8_ && byte >= 0x80) {
    if (byte >= 0xC2 && byte <= 0xDF) {
      codePoint_ = byte & 0x1F;
      utf8Left_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      codePoint_ = byte & 0x0F;
      utf8Left_ = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      codePoint_ = byte & 0x07;
      utf8Left_ = 3;
    } else {
      return Key{KeyKind::kOther, 0};  // not a lead byte
    }
    state_ = State::kUtf8;
    return std::nullopt;
  }
  return Key{KeyKind::kChar, byte};
}

std::optional<Key> KeyDecoder::flush() {
  if (state_ == State::kGround) return std::nullopt;
  state_ = State::kGround;
  return Key{KeyKind::kOther, 0};
}

}  // namespace term
