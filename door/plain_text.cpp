/*
 * Turns the module's output into plain bytes in out_. Each character written moves column_ on by
 * one, and tab stops, erasing and fresh lines are worked out from it.
 */
#include "door/plain_text.h"

#include "door/terminal_screen.h"
#include "host/host_kit.h"
#include "templates/host_colors.h"
#include "term/cp437.h"

namespace door {

void PlainText::print(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    auto byte = static_cast<uint8_t>(text[i]);
    if (templates::isHostColorCode(byte)) continue;
    if (byte == '\t') {
      // At least one space goes out: columns 1 and 8 both end at 9.
      do {
        putChar(' ');
      } while ((column_ - 1) % 8 != 0);
      continue;
    }
    putChar(byte);
  }
}

void PlainText::putString(const char* text) {
  host::walkPutString(
      text, [this] { freshLine(); }, [this](uint8_t ch) { putChar(ch); });
}

void PlainText::putChar(uint8_t ch) {
  // No control byte of a text reaches the terminal, ESC least of all.
  term::appendCp437ForTerminal(out_, ch, utf8_, cp437_);
  ++column_;
}

void PlainText::gotoRow(int row) {
  if (row != row_) freshLine();
  row_ = row;
}

void PlainText::eraseBack() {
  // Stops at the line's start, so column_ never drops below 1.
  if (column_ <= 1) return;
  out_ += "\b \b";
  --column_;
}

void PlainText::freshLine() {
  if (column_ == 1) return;
  out_ += "\r\n";
  column_ = 1;
}

}  // namespace door
