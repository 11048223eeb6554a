/*
 * Gives the benchmark two interchangeable encoders, made by the factories at the end. One forwards
 * each call to a TerminalScreen and drains that screen's pending bytes. The other writes escape
 * sequences straight into its own string, using a ScreenCursor to know where the next cell falls.
 * In both, output piles up across calls until take() empties it, while colour and cursor carry
 * over to the next batch.
 */
#include "bench/encoders.h"

#include "door/terminal_screen.h"
#include "term/ansi.h"
#include "term/cp437.h"
#include "wall/host/host_kit.h"

namespace {

class TerminalEncoder final : public Encoder {
 public:
  TerminalEncoder(bool utf8, bool cp437) : screen_(utf8, cp437) {}
  void print(const char* text, std::size_t length) override { screen_.print(text, length); }
  void putString(const char* text) override { screen_.putString(text); }
  bool putChar(uint8_t ch) override { return screen_.putChar(ch); }
  void setColor(uint8_t attribute) override { screen_.setColor(attribute); }
  void gotoXY(int column, int row) override { screen_.gotoXY(column, row); }
  void clearEol() override { screen_.clearEol(); }
  void eraseBack() override { screen_.eraseBack(); }
  std::string take() override {
    std::string bytes;
    bytes.swap(screen_.pending());
    return bytes;
  }

 private:
  TerminalScreen screen_;
};

// Sends every call as it comes: simple enough to be right by reading it.
class NaiveEncoder final : public Encoder {
 public:
  NaiveEncoder(bool utf8, bool cp437) : utf8_(utf8), cp437_(cp437) {}
  void print(const char* text, std::size_t length) override {
    walkPrintText(
        text, length, [this](uint8_t attribute) { setColor(attribute); },
        [this](uint8_t ch) { putChar(ch); }, [this] { return cursor_.column; });
  }
  void putString(const char* text) override {
    for (const char* p = text; *p != '\0'; ++p) {
      // The clear's SGR 0 resets the terminal's colour but not color_, so the colour is sent again
      // for the text that follows.
      if (*p == '\f') {
        out_ += "\x1b[0m\x1b[2J\x1b[H";
        cursor_ = ScreenCursor{};
        setColor(color_);
      } else {
        putChar(static_cast<uint8_t>(*p));
      }
    }
  }
  bool putChar(uint8_t ch) override {
    switch (cursor_.placeCell()) {
      case ScreenCursor::Placement::kDropped:
        return false;
      case ScreenCursor::Placement::kNextRow:
        // After column 80 the terminal's own cursor can't be relied on, so the wrap is spelled out
        // as a CUP.
        gotoXY(cursor_.column, cursor_.row);
        break;
      case ScreenCursor::Placement::kHere:
        break;
    }
    if (utf8_) {
      term::appendCp437AsUtf8(out_, ch);
    } else {
      bool control = ch < 0x20 || ch == 0x7F || (!cp437_ && ch >= 0x80 && ch <= 0x9F);
      out_ += control ? '?' : static_cast<char>(ch);
    }
    cursor_.advance();
    return true;
  }
  void setColor(uint8_t attribute) override {
    color_ = attribute;
    // Starts from 0, so nothing of the previous colour survives: 0x8F gives "\x1b[0;1;5;37;40m".
    out_ += "\x1b[0;";
    if (attribute & 0x08) out_ += "1;";
    if (attribute & 0x80) out_ += "5;";
    out_ += '3';
    out_ += static_cast<char>('0' + term::kPcToAnsi[attribute & 7]);
    out_ += ";4";
    out_ += static_cast<char>('0' + term::kPcToAnsi[(attribute >> 4) & 7]);
    out_ += 'm';
  }
  void gotoXY(int column, int row) override {
    cursor_.place(column, row);
    out_ += "\x1b[" + std::to_string(cursor_.row) + ';' + std::to_string(cursor_.column) + 'H';
  }
  void clearEol() override {
    if (cursor_.column <= kScreenColumns) out_ += "\x1b[K";
  }
  void eraseBack() override {
    if (cursor_.column > 1 && cursor_.column <= kScreenColumns) {
      out_ += "\b \b";
      --cursor_.column;
      return;
    }
    // Column 81 means column 80 of this row was just written; column 1 steps back to the row
    // above, and at row 1 there is nothing to erase.
    int row = cursor_.column > kScreenColumns ? cursor_.row : cursor_.row - 1;
    if (row < 1) return;
    gotoXY(kScreenColumns, row);
    putChar(' ');
    // Writing the blank advanced the cursor, so it is placed on the erased cell again.
    gotoXY(kScreenColumns, row);
  }
  std::string take() override {
    std::string bytes = std::move(out_);
    out_.clear();
    return bytes;
  }

 private:
  bool utf8_;
  bool cp437_;
  std::string out_;
  ScreenCursor cursor_;
  uint8_t color_ = 0x07;
};

}  // namespace

std::unique_ptr<Encoder> terminalEncoder(bool utf8, bool cp437) {
  return std::make_unique<TerminalEncoder>(utf8, cp437);
}
std::unique_ptr<Encoder> naiveEncoder(bool utf8, bool cp437) {
  return std::make_unique<NaiveEncoder>(utf8, cp437);
}
