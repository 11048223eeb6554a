/*
 * Provides two encoders that collect a terminal's bytes until take() removes them. One passes
 * calls to a door::ScreenHost; the other is itself the host and turns each call straight into
 * escape sequences and cells. The naive one keeps its own cursor and colour, which must stay in
 * step with what it has sent, since wrapping, erasing and clearing are worked out from them. In
 * both, input calls throw.
 */
#include "door/tests/replay/encoders.h"

#include <stdexcept>

#include "door/screen_host.h"
#include "host/host_kit.h"
#include "term/ansi.h"
#include "term/cp437.h"

namespace {

// The output calls only: a replay plays no keys to an encoder's host.
[[noreturn]] void noCaller() {
  // Being noreturn lets waitKey() and exit() call it without returning a value.
  throw std::logic_error("a replay makes no input calls");
}

class TerminalEncoder final : public Encoder {
 public:
  TerminalEncoder(bool utf8, bool cp437) : host_(utf8, cp437) {}
  host::Host& host() override { return host_; }
  bool echo(uint8_t ch) override { return host_.screen().putChar(ch); }
  void eraseBack() override { host_.screen().eraseBack(); }
  std::string take() override { return host_.take(); }

 private:
  struct Output final : door::ScreenHost {
    using door::ScreenHost::ScreenHost;
    char waitKey(const char*) override { noCaller(); }
    void input(char*, uint16_t, int) override { noCaller(); }
    void log(int, const char*) override { noCaller(); }
    void pause(int32_t) override { noCaller(); }
    int exit() override { noCaller(); }
  };
  Output host_;
};

// Sends every call as it comes: simple enough to be right by reading it.
class NaiveEncoder final : public Encoder, public host::Host {
 public:
  NaiveEncoder(bool utf8, bool cp437) : utf8_(utf8), cp437_(cp437) {}
  host::Host& host() override { return *this; }
  bool echo(uint8_t ch) override { return writeCell(ch); }
  void print(const char* text, std::size_t length) override {
    // The column is handed over as a call, not a value, because writeCell moves the cursor while
    // the text is being walked.
    templates::walkPrintText(
        text, length, [this](uint8_t attribute) { setColor(attribute); },
        [this](uint8_t ch) { writeCell(ch); }, [this] { return cursor_.column; });
  }
  void putString(const char* text) override {
    host::walkPutString(
        text,
        [this] {
          // The colours are reset before the clear because many terminals fill erased cells with
          // the current background. That reset also loses the colour in force, so setColor sends
          // it again.
          out_ += "\x1b[0m\x1b[2J\x1b[H";
          cursor_ = templates::ScreenCursor{};
          setColor(color_);
        },
        [this](uint8_t ch) { writeCell(ch); });
  }
  void putChar(char c) override { writeCell(static_cast<uint8_t>(c)); }
  // The leading 0 drops the bold and blink of the colour before, so each sequence stands alone.
  // For 0x9E, bit 3 adds "1;", bit 7 adds "5;", and the colour digits are table entries 6 for the
  // foreground and 1 for the background.
  void setColor(uint8_t attribute) override {
    color_ = attribute;
    out_ += "\x1b[0;";
    if (attribute & 0x08) out_ += "1;";
    if (attribute & 0x80) out_ += "5;";
    out_ += '3';
    out_ += static_cast<char>('0' + term::kPcToAnsi[attribute & 7]);
    out_ += ";4";
    out_ += static_cast<char>('0' + term::kPcToAnsi[(attribute >> 4) & 7]);
    out_ += 'm';
  }
  void gotoXY(int16_t column, int16_t row) override {
    cursor_.place(column, row);
    // Sent from cursor_ after place(), not from the arguments, so terminal and cursor_ agree
    // whatever place() made of them. The sequence takes the row first.
    out_ += "\x1b[" + std::to_string(cursor_.row) + ';' + std::to_string(cursor_.column) + 'H';
  }
  void clearEol() override {
    // After a cell in the last column cursor_ is past the edge while a terminal still stands on
    // that cell, and an erase would wipe it.
    if (cursor_.column <= templates::kScreenColumns) out_ += "\x1b[K";
  }
  void eraseBack() override {
    if (cursor_.column > 1 && cursor_.column <= templates::kScreenColumns) {
      out_ += "\b \b";
      --cursor_.column;
      return;
    }
    // A backspace does not go back over a row's start, so these cases place the cursor outright.
    // Past the edge the cell to erase is the last of this row; from column 1 it is the last of the
    // row above, and on row 1 there is none.
    int row = cursor_.column > templates::kScreenColumns ? cursor_.row : cursor_.row - 1;
    if (row < 1) return;
    gotoXY(templates::kScreenColumns, static_cast<int16_t>(row));
    writeCell(' ');
    gotoXY(templates::kScreenColumns, static_cast<int16_t>(row));
  }
  std::string take() override {
    std::string bytes = std::move(out_);
    // A moved-from string may hold anything, so it is emptied explicitly. Cursor and colour carry
    // over to the next frame.
    out_.clear();
    return bytes;
  }
  char waitKey(const char*) override { noCaller(); }
  void input(char*, uint16_t, int) override { noCaller(); }
  void log(int, const char*) override { noCaller(); }
  void pause(int32_t) override { noCaller(); }
  int exit() override { noCaller(); }

 private:
  // False when the cell was dropped.
  bool writeCell(uint8_t ch) {
    switch (cursor_.placeCell()) {
      case templates::ScreenCursor::Placement::kDropped:
        return false;
      case templates::ScreenCursor::Placement::kNextRow:
        // Places the cursor explicitly instead of relying on the terminal to wrap by itself.
        gotoXY(static_cast<int16_t>(cursor_.column), static_cast<int16_t>(cursor_.row));
        break;
      case templates::ScreenCursor::Placement::kHere:
        break;
    }
    if (utf8_) {
      term::appendCp437AsUtf8(out_, ch);
    } else {
      // Bytes a terminal could obey become '?': 0x1B on either kind of 8-bit line, 0x9B only where
      // cp437_ is false, since a CP437 terminal shows it as a glyph.
      bool control = ch < 0x20 || ch == 0x7F || (!cp437_ && ch >= 0x80 && ch <= 0x9F);
      out_ += control ? '?' : static_cast<char>(ch);
    }
    cursor_.advance();
    return true;
  }

  bool utf8_;
  bool cp437_;
  std::string out_;
  templates::ScreenCursor cursor_;
  uint8_t color_ = 0x07;
};

}  // namespace

std::unique_ptr<Encoder> terminalEncoder(bool utf8, bool cp437) {
  return std::make_unique<TerminalEncoder>(utf8, cp437);
}
std::unique_ptr<Encoder> naiveEncoder(bool utf8, bool cp437) {
  return std::make_unique<NaiveEncoder>(utf8, cp437);
}
