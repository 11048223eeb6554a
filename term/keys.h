// Turns the bytes a terminal sends into keys.
//
// Terminals send a cursor or function key as an escape sequence (ESC [ D for
// Left, ESC O P for F1, ESC [ 1 5 ~ for F5 ...). A program that reads bytes
// one at a time would see ESC followed by letters and take them as typing; the
// decoder swallows each sequence whole and reports one key for it. On a UTF-8
// terminal it also gathers a character's bytes and gives its CP437 byte.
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
  explicit KeyDecoder(bool utf8) : utf8_(utf8) {}

  // Feeds one byte; gives a key once one is complete.
  std::optional<Key> feed(uint8_t byte);

  // True while a sequence has begun and awaits more bytes. A reader that finds
  // the line quiet for a moment while this holds calls flush(): a lone ESC was
  // the Escape key, a cut-off sequence is dropped.
  bool pending() const { return state_ != State::kGround; }
  std::optional<Key> flush();

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kUtf8 };
  bool utf8_;
  State state_ = State::kGround;
  bool csiHasParams_ = false;
  char32_t codePoint_ = 0;
  int utf8Left_ = 0;
};

}  // namespace term
