// Turns the bytes a terminal sends into keys.
//
// Terminals send a cursor or function key as an escape sequence (ESC [ D for
// Left, ESC O P for F1, ESC [ 1 5 ~ for F5 ...). A program that reads bytes
// one at a time would see ESC followed by letters and take them as typing; the
// decoder swallows each sequence whole and reports one key for it. It also
// gathers a UTF-8 character's bytes and gives its CP437 byte:
// - On a UTF-8 terminal every key is UTF-8. A character CP437 lacks, a broken
//   sequence and a form no UTF-8 decoder may take (an overlong form such as
//   E0 80 AF for '/', a surrogate, a code point past U+10FFFF) are refused.
// - On a CP437 line the bytes are CP437, but a caller's UTF-8 terminal may
//   reach it unconverted (boards that convert the door's CP437 output for such
//   a caller pass its keys through as they are): a valid UTF-8 sequence of a
//   character CP437 has is read as that character ("café" typed as UTF-8 is
//   "caf" and 0x82). Every other byte, a sequence that breaks off or is not
//   valid UTF-8 included, stays the CP437 byte it is.
#pragma once

#include <cstdint>
#include <optional>

namespace term {

enum class KeyKind {
  kChar,   // a character, `ch` its CP437 byte (control bytes such as 0x08, 0x0D included)
  kLeft,   // the Left-arrow key
  kOther,  // any other key or sequence: swallowed, meant to be ignored
};

struct Key {
  KeyKind kind;
  uint8_t ch;  // for kChar only
};

class KeyDecoder {
 public:
  // utf8: the terminal speaks UTF-8; else the line is CP437 (see above).
  explicit KeyDecoder(bool utf8) : utf8_(utf8) {}

  // Feeds one byte; gives a key once one is complete. One byte can complete
  // more than one key (a CP437 byte held as the start of a UTF-8 sequence, and
  // the byte that shows it was none); the others come with the next feed or
  // flush, in order.
  std::optional<Key> feed(uint8_t byte);

  // True while a sequence has begun and awaits more bytes, or keys wait to be
  // given. A reader that finds the line quiet for a moment while this holds
  // calls flush(): a lone ESC was the Escape key, a cut-off escape sequence or
  // UTF-8 sequence on a UTF-8 terminal is dropped, the bytes of one cut off on
  // a CP437 line are CP437 bytes. Each call gives one key; flush() until it
  // gives none takes every key there is.
  bool pending() const { return state_ != State::kGround || queued_ > 0; }
  std::optional<Key> flush();

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kUtf8 };
  std::optional<Key> decode(uint8_t byte);
  std::optional<Key> decodeUtf8(uint8_t byte);
  void queue(Key key);
  std::optional<Key> take();
  // The bytes of a UTF-8 sequence begun on a CP437 line, as CP437 keys.
  void queueHeldBytes();

  bool utf8_;
  State state_ = State::kGround;
  bool csiHasParams_ = false;
  char32_t codePoint_ = 0;
  int utf8Left_ = 0;
  // The sequence's bytes so far, and the range its next byte must be in.
  uint8_t held_[4] = {};
  int heldCount_ = 0;
  uint8_t nextLow_ = 0x80;
  uint8_t nextHigh_ = 0xBF;
  // Keys complete but not given yet, oldest first.
  Key queue_[8] = {};
  int queued_ = 0;
};

}  // namespace term
