#include "term/keys.h"

#include "term/cp437.h"

namespace term {

std::optional<Key> KeyDecoder::feed(uint8_t byte) {
  if (auto key = decode(byte)) queue(*key);
  return take();
}

void KeyDecoder::queue(Key key) {
  if (queued_ < static_cast<int>(sizeof queue_ / sizeof queue_[0])) queue_[queued_++] = key;
}

std::optional<Key> KeyDecoder::take() {
  if (queued_ == 0) return std::nullopt;
  Key key = queue_[0];
  for (int i = 1; i < queued_; ++i) queue_[i - 1] = queue_[i];
  --queued_;
  return key;
}

void KeyDecoder::queueHeldBytes() {
  for (int i = 0; i < heldCount_; ++i) queue(Key{KeyKind::kChar, held_[i]});
  heldCount_ = 0;
}

std::optional<Key> KeyDecoder::decodeUtf8(uint8_t byte) {
  if (byte >= nextLow_ && byte <= nextHigh_) {
    held_[heldCount_++] = byte;
    codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
    nextLow_ = 0x80;
    nextHigh_ = 0xBF;
    if (--utf8Left_ > 0) return std::nullopt;
    state_ = State::kGround;
    if (auto cp = unicodeToCp437(codePoint_)) {
      heldCount_ = 0;
      return Key{KeyKind::kChar, *cp};
    }
    if (utf8_) {
      heldCount_ = 0;
      return Key{KeyKind::kOther, 0};  // CP437 has no such character: refused
    }
    queueHeldBytes();  // on a CP437 line the bytes stay what they are
    return std::nullopt;
  }
  // A broken sequence, or a form UTF-8 does not allow; the byte that shows it
  // starts afresh.
  state_ = State::kGround;
  if (!utf8_) {
    queueHeldBytes();
    return decode(byte);
  }
  heldCount_ = 0;  // dropped
  if (auto key = decode(byte)) return key;
  return Key{KeyKind::kOther, 0};
}

std::optional<Key> KeyDecoder::decode(uint8_t byte) {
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
      return decodeUtf8(byte);
  }

  if (byte == 0x1B) {
    state_ = State::kEscape;
    return std::nullopt;
  }
  if (byte >= 0xC2 && byte <= 0xF4) {
    // A lead byte. The first continuation byte's range keeps out what no
    // UTF-8 decoder may take: overlong forms (E0 80-9F, F0 80-8F; C0 and C1
    // lead nothing), surrogates (ED A0-BF) and code points past U+10FFFF
    // (F4 90-BF; F5-FF lead nothing).
    held_[0] = byte;
    heldCount_ = 1;
    nextLow_ = byte == 0xE0 ? 0xA0 : (byte == 0xF0 ? 0x90 : 0x80);
    nextHigh_ = byte == 0xED ? 0x9F : (byte == 0xF4 ? 0x8F : 0xBF);
    if (byte <= 0xDF) {
      codePoint_ = byte & 0x1F;
      utf8Left_ = 1;
    } else if (byte <= 0xEF) {
      codePoint_ = byte & 0x0F;
      utf8Left_ = 2;
    } else {
      codePoint_ = byte & 0x07;
      utf8Left_ = 3;
    }
    state_ = State::kUtf8;
    return std::nullopt;
  }
  if (utf8_ && byte >= 0x80) return Key{KeyKind::kOther, 0};  // not a lead byte
  return Key{KeyKind::kChar, byte};
}

std::optional<Key> KeyDecoder::flush() {
  if (state_ == State::kUtf8 && !utf8_) {
    queueHeldBytes();
  } else if (state_ != State::kGround) {
    heldCount_ = 0;
    queue(Key{KeyKind::kOther, 0});
  }
  state_ = State::kGround;
  return take();
}

}  // namespace term
