// Behaviour that every host gives its calls alike: how printed text falls into
// cells, which key a one-key choice takes, and how a typed line is edited.
// The terminal host and the virtual-screen host both build on it, so that the
// tests on the virtual screen prove what a caller at a terminal gets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "templates/host_colors.h"
#include "templates/screen_cells.h"
#include "term/keys.h"

namespace host {

// Walks hostPutString text: a form feed calls onClear (the screen cleared,
// the cursor home), every other byte calls onCell with the byte.
template <class OnClear, class OnCell>
void walkPutString(const char* text, OnClear onClear, OnCell onCell) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\f') {
      onClear();
    } else {
      onCell(static_cast<uint8_t>(*p));
    }
  }
}

// The character of the key set that a typed byte stands for, or -1. A lower-case
// letter stands for its upper-case form when only that is in the set.
int matchWaitKey(const char* keys, uint8_t typed);

// hostWaitKey over a host's keys: takes keys from nextKey() until one stands
// for a character of the set, which it returns. Cursor and function keys are
// swallowed whole.
template <class NextKey>
char waitForKey(const char* keys, NextKey nextKey) {
  for (;;) {
    term::Key key = nextKey();
    if (key.kind != term::KeyKind::kChar) continue;
    int match = matchWaitKey(keys, key.ch);
    if (match >= 0) return static_cast<char>(match);
  }
}

// The editing of one hostInput line, key by key. The host shows what each key did.
class LineInput {
 public:
  enum class Action {
    kIgnore,  // nothing to show
    kEcho,    // show the accepted character (echoed())
    kErase,   // the last character was taken back: erase it on the screen
    kDone,    // Enter: the line is complete in the buffer
  };

  LineInput(char* buffer, uint16_t limit, int mode);
  Action feed(const term::Key& key);
  uint8_t echoed() const { return echoed_; }
  std::size_t length() const { return length_; }

 private:
  bool accepts(uint8_t ch) const;
  char* buffer_;
  std::size_t limit_;
  int mode_;
  std::size_t length_ = 0;
  uint8_t echoed_ = 0;
};

// Shows on a host's screen what each key of a typed line did. echo(ch) writes
// an accepted character as a cell and returns false when the screen dropped
// it (on the bottom row, column 80 and on); eraseBack() blanks the cell left
// of the cursor and stands on it. Characters the screen dropped stay in the
// line unseen, and Backspace takes those back first without touching the
// screen, so that the screen always shows the front of the line.
class LineEcho {
 public:
  // Feeds the key to the line and shows what it did; false once Enter ends the line.
  template <class Echo, class EraseBack>
  bool feed(LineInput& line, const term::Key& key, Echo echo, EraseBack eraseBack) {
    switch (line.feed(key)) {
      case LineInput::Action::kIgnore:
        break;
      case LineInput::Action::kEcho:
        if (!echo(line.echoed())) ++hidden_;
        break;
      case LineInput::Action::kErase:
        if (hidden_ > 0) {
          --hidden_;
        } else {
          eraseBack();
        }
        break;
      case LineInput::Action::kDone:
        return false;
    }
    return true;
  }

 private:
  std::size_t hidden_ = 0;
};

}  // namespace host
