#include "editor/stdio_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "files/file_io.h"
#include "term/ansi.h"
#include "term/cp437.h"
#include "term/terminal_guard.h"

namespace editor {

namespace {

// How long the rest of an escape sequence may take to arrive before the ESC
// counts as a key of its own. Terminals send a sequence in one burst.
constexpr int kSequenceGapMs = 100;

// The terminal, and every signal that would end the program giving it back
// first. A write past the file-size limit or to a reader that went away fails
// with its error and is reported like any failed write, instead of killing
// the program. CR still arrives as LF in raw mode: what is typed ahead of the
// colour line then ends that line when the terminal goes back to line mode.
term::GuardOptions consoleGuard() {
  term::GuardOptions options;
  options.inFd = STDIN_FILENO;
  options.outFd = STDOUT_FILENO;
  options.raw = term::RawMode::kConsole;
  options.suspend = true;
  return options;
}

// Process-wide, as the signals are: the console of this program.
std::optional<term::TerminalGuard> guard;

}  // namespace

StdioConsole::StdioConsole(bool utf8)
    : utf8_(utf8),
      terminal_(false),
      outTerminal_(::isatty(STDOUT_FILENO) == 1),
      errTerminal_(::isatty(STDERR_FILENO) == 1),
      decoder_(utf8) {
  guard.emplace(consoleGuard());
  terminal_ = guard->isTerminal();
  guard->setRaw(true);
}

StdioConsole::~StdioConsole() {
  if ((outTerminal_ || errTerminal_) && !atColumn1_) {
    const char* end = rowEmpty_ ? "\r" : "\r\n";
    if (outTerminal_) {
      out_ += end;
    } else {
      writeError(end);
    }
  }
  flush();
  guard.reset();
}

void StdioConsole::setColor(uint8_t attribute) {
  term::appendSgr(out_, attribute_, attribute);
  attribute_ = attribute;
}

void StdioConsole::follow(std::string_view text) {
  for (char c : text) {
    if (c == '\r') {
      atColumn1_ = true;
    } else if (c == '\n') {
      // In raw mode a line feed only moves down; in the terminal's own mode
      // (a script's input, or after the console is done) it returns too.
      if (!terminal_) atColumn1_ = true;
      rowEmpty_ = true;
      continue;
    } else {
      atColumn1_ = false;
    }
    rowEmpty_ = false;
  }
}

void StdioConsole::followGlyph() {
  atColumn1_ = false;
  rowEmpty_ = false;
}

void StdioConsole::write(std::string_view text) {
  if (outTerminal_) follow(text);
  for (char c : text) {
    auto byte = static_cast<uint8_t>(c);
    if (utf8_ && byte >= 0x80) {
      term::appendCp437AsUtf8(out_, byte);
    } else {
      out_ += c;
    }
  }
}

void StdioConsole::putChar(uint8_t ch) {
  if (outTerminal_) followGlyph();
  if (utf8_) {
    term::appendCp437AsUtf8(out_, ch);
  } else if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) {
    // A terminal that takes bytes as they are would obey a control byte (C1
    // ones included: 0x9B is CSI on many) rather than show it.
    out_ += '?';
  } else {
    out_ += static_cast<char>(ch);
  }
}

// What cannot be written to the console has nowhere else to be shown: the
// dialogue goes on.
void StdioConsole::flush() {
  files::writeAll(STDOUT_FILENO, out_.data(), out_.size());
  out_.clear();
}

void StdioConsole::writeError(std::string_view text) {
  flush();
  if (errTerminal_) follow(text);
  files::writeAll(STDERR_FILENO, text.data(), text.size());
}

StdioConsole::Got StdioConsole::nextByte(uint8_t& byte, int quietMs) {
  if (inStart_ == inEnd_) {
    if (quietMs >= 0) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      int ready;
      do {
        ready = ::poll(&p, 1, quietMs);
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) return Got::kQuiet;
    }
    // A terminal is read a byte at a time, so that nothing typed ahead is
    // taken from it in raw mode that belongs to the line read in line mode.
    std::size_t want = terminal_ ? 1 : sizeof in_;
    ssize_t n;
    do {
      n = ::read(STDIN_FILENO, in_, want);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return Got::kEnd;
    inStart_ = 0;
    inEnd_ = static_cast<std::size_t>(n);
  }
  byte = in_[inStart_++];
  return Got::kByte;
}

std::optional<term::Key> StdioConsole::readKey() {
  flush();
  for (;;) {
    // Only a terminal's keys come with pauses between them; a script is read
    // as it stands, a sequence cut off only by its end.
    int quietMs = terminal_ && decoder_.pending() ? kSequenceGapMs : -1;
    uint8_t byte = 0;
    switch (nextByte(byte, quietMs)) {
      case Got::kQuiet:
        if (auto key = decoder_.flush()) return key;
        continue;
      case Got::kEnd:
        decoder_.flush();
        return std::nullopt;
      case Got::kByte:
        if (auto key = decoder_.feed(byte)) return key;
        continue;
    }
  }
}

std::optional<std::string> StdioConsole::readLine(std::size_t limit) {
  // The line is read as bytes, not keys: what an escape sequence had begun
  // before it does not reach into it.
  decoder_.flush();
  // The terminal is in line mode before the prompt shows: a key typed as
  // soon as the prompt is seen is echoed like the rest of the line (a key
  // that came in raw mode is never echoed, even once line mode is back).
  guard->setRaw(false);
  flush();
  std::string line;
  bool any = false;
  uint8_t byte = 0;
  while (nextByte(byte, -1) == Got::kByte) {
    any = true;
    if (byte == '\n') break;
    if (line.size() < limit) line += static_cast<char>(byte);
  }
  guard->setRaw(true);
  // The terminal echoed the line and its Enter: the cursor is on a new row.
  if (terminal_ && any) {
    atColumn1_ = true;
    rowEmpty_ = true;
  }
  if (!any) return std::nullopt;
  return line;
}

}  // namespace editor
