#include "door/terminal_host.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "door/caller_watch.h"
#include "door/terminal_screen.h"
#include "door/transport.h"
#include "host/host.h"
#include "host/host_kit.h"
#include "log/log_file.h"
#include "term/keys.h"

namespace door {

namespace {

// How long a lone ESC waits for the rest of a sequence before it counts as the
// Escape key. A terminal sends a key's sequence in one go, but a caller's line
// may split it; since a door gives Escape no meaning, waiting long costs
// nothing, while an arrow key cut in two would type its last letter (ESC [ A
// would become the A command).
constexpr int kEscapeWaitMs = 400;

// "5 minutes", "1 second": a limit as the caller reads it.
std::string spokenDuration(CallerWatch::Ms ms) {
  bool minutes = ms >= 60000 && ms % 60000 == 0;
  long long n = minutes ? ms / 60000 : (ms + 999) / 1000;
  return std::to_string(n) + (minutes ? " minute" : " second") + (n == 1 ? "" : "s");
}

TerminalHost* activeTerminal = nullptr;  // for the exit handler

void endActiveTerminal() {
  if (activeTerminal != nullptr) activeTerminal->end();
}

// Fills "{time}" of a notice.
std::string withTime(std::string text, const std::string& time) {
  std::size_t at = text.find("{time}");
  if (at != std::string::npos) text.replace(at, 6, time);
  return text;
}

}  // namespace

TerminalHost::TerminalHost(Transport& line, bool utf8, bool cp437, bool ansi, logs::HostLog& log,
                           CallerWatch watch, const DoorIdentity& identity)
    : ScreenHost(utf8, cp437),
      line_(line),
      decoder_(utf8),
      log_(log),
      watch_(watch),
      identity_(identity) {
  if (!ansi) plain_.emplace(utf8, cp437);
}

void TerminalHost::print(const char* text, std::size_t length) {
  noteShown(text, length);
  if (plain_) {
    plain_->print(text, length);
  } else {
    ScreenHost::print(text, length);
  }
}

void TerminalHost::putString(const char* text) {
  if (std::strchr(text, '\f') != nullptr) shown_.clear();
  if (plain_) {
    plain_->putString(text);
  } else {
    ScreenHost::putString(text);
  }
}

void TerminalHost::putChar(char c) {
  noteShown(&c, 1);
  if (plain_) {
    plain_->putChar(static_cast<uint8_t>(c));
  } else {
    ScreenHost::putChar(c);
  }
}

void TerminalHost::gotoXY(int16_t column, int16_t row) {
  if (row != screen().row()) shown_.clear();
  ScreenHost::gotoXY(column, row);  // the plain text follows the module's rows through it
  if (plain_) plain_->gotoRow(row);
}

void TerminalHost::clearEol() {
  if (!plain_) ScreenHost::clearEol();
}

void TerminalHost::noteShown(const char* text, std::size_t length) {
  constexpr std::size_t kLimit = 160;
  for (std::size_t i = 0; i < length && shown_.size() < kLimit; ++i) {
    auto byte = static_cast<uint8_t>(text[i]);
    if (templates::isHostColorCode(byte)) continue;
    shown_ += byte == '\t' ? ' ' : static_cast<char>(byte);
  }
}

void TerminalHost::begin(std::vector<int> hangups) {
  static bool exitHookSet = false;
  if (!exitHookSet) {
    std::atexit(endActiveTerminal);
    exitHookSet = true;
  }
  activeTerminal = this;
  begun_ = true;

  term::GuardOptions options;
  options.inFd = line_.inFd();
  options.outFd = line_.outFd();
  options.farewell = kCleanTerminal;
  options.hangups = std::move(hangups);
  // Raw: every key as it is typed, nothing echoed, no signal keys, and no
  // output processing (the host places the cursor itself and never sends a
  // line end).
  options.raw = term::RawMode::kKeys;
  guard_.emplace(options);
  guard_->setRaw(true);
  line_.begin();
}

void TerminalHost::end() {
  if (!begun_) return;
  begun_ = false;
  // What the module drew after the caller was gone had nobody to see it; a
  // caller still on the line (sent off idle or out of time) gets the terminal
  // back clean all the same.
  if (plain_) {
    plain_->finish();
  } else {
    screen().finish();
    // A local session leaves the shell's prompt a line of its own.
    if (freshLineAtEnd_ && screen().column() != 1) screen().pending() += "\r\n";
  }
  if (gone_) {
    line_.farewell(pending());
    pending().clear();
  } else {
    flush();
  }
  guard_.reset();
  if (activeTerminal == this) activeTerminal = nullptr;
}

void TerminalHost::flush() {
  std::string& out = pending();
  if (!gone_ && !out.empty() && !send(out)) {
    loseCaller(line_.gone() ? line_.goneReason() : "the line hung up");
  }
  out.clear();
}

namespace {

// The pacer's clock: the steady clock, and waits on the caller's line.
class LineClock final : public LinePacer::Clock {
 public:
  explicit LineClock(std::function<bool(std::chrono::milliseconds)> waitOnLine)
      : waitOnLine_(std::move(waitOnLine)) {}
  LinePacer::Micros now() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  bool waitUntil(LinePacer::Micros then) override {
    for (LinePacer::Micros left = then - now(); left > 0; left = then - now()) {
      if (!waitOnLine_(std::chrono::milliseconds((left + 999) / 1000))) return false;
    }
    return true;
  }

 private:
  std::function<bool(std::chrono::milliseconds)> waitOnLine_;
};

}  // namespace

bool TerminalHost::send(const std::string& bytes) {
  if (throttleBps_ <= 0) return line_.write(bytes);
  LineClock clock([this](std::chrono::milliseconds wait) { return waitOnLine(wait); });
  if (pacer_.send(bytes, clock, [this](std::string_view part) { return line_.write(part); })) {
    return true;
  }
  // A wait cut short by a hang-up signal: the line names it.
  line_.write({});
  return false;
}

void TerminalHost::loseCaller(const std::string& why) {
  if (gone_) return;
  gone_ = true;
  log_.write("caller lost: " + why);
}

void TerminalHost::showNotice(const std::string& text) {
  if (plain_) {
    plain_->finish();
    plain_->print(text.data(), text.size());
    plain_->finish();
    return;
  }
  int column = screen().column();
  int row = screen().row();
  uint8_t colour = screen().color();
  screen().gotoXY(1, templates::kScreenRows);
  screen().setColor(0x0E);
  screen().print(text.data(), text.size());
  screen().clearEol();
  screen().gotoXY(column, row);
  screen().setColor(colour);
}

term::Key TerminalHost::nextKey() {
  for (;;) {
    if (gone_) throw host::HostCallerGone{};
    while (typedNext_ < typed_.size()) {
      if (auto key = decoder_.feed(static_cast<uint8_t>(typed_[typedNext_++]))) return *key;
    }
    typed_.clear();
    typedNext_ = 0;

    CallerWatch::Due due = watch_.due(steadyMs());
    switch (due.event) {
      case CallerWatch::Event::kIdleWarning:
        showNotice(withTime(identity_.idleWarning, spokenDuration(watch_.warningLead())));
        watch_.warned();
        continue;
      case CallerWatch::Event::kIdleOut:
        showNotice(withTime(identity_.idleOut, spokenDuration(watch_.idleLimit())));
        flush();
        loseCaller("idle for " + spokenDuration(watch_.idleLimit()));
        continue;
      case CallerWatch::Event::kTimeUp:
        showNotice(identity_.timeUp);
        flush();
        loseCaller("out of time");
        continue;
      case CallerWatch::Event::kNone:
        break;
    }
    flush();
    if (gone_) continue;

    // Wait for the caller until the next thing is due; a sequence begun waits
    // a moment only for its rest.
    constexpr CallerWatch::Ms kLongestWait = 3600 * 1000;
    CallerWatch::Ms wait = due.wait < 0 ? -1 : std::min(due.wait, kLongestWait);
    if (decoder_.pending()) {
      wait = wait < 0 ? kEscapeWaitMs : std::min<CallerWatch::Ms>(wait, kEscapeWaitMs);
    }
    switch (line_.read(typed_, static_cast<int>(wait))) {
      case Transport::Read::kGone:
        loseCaller(line_.goneReason());
        break;
      case Transport::Read::kTimeout:
        if (decoder_.pending()) {
          if (auto key = decoder_.flush()) return *key;
        }
        break;
      case Transport::Read::kData: {
        bool warned = watch_.warningShown();
        watch_.keyTyped(steadyMs());
        if (warned) showNotice("");
        break;
      }
    }
  }
}

char TerminalHost::waitKey(const char* keys) {
  return host::waitForKey(keys, [this] { return nextKey(); });
}

void TerminalHost::input(char* buffer, uint16_t limit, int mode) {
  host::LineInput line(buffer, limit, mode);
  host::LineEcho echo;
  while (echo.feed(
      line, nextKey(),
      [this](uint8_t ch) {
        if (!plain_) return screen().putChar(ch);
        plain_->putChar(ch);
        return true;
      },
      [this] {
        if (plain_) {
          plain_->eraseBack();
        } else {
          screen().eraseBack();
        }
      })) {
  }
}

void TerminalHost::log(int /*level*/, const char* line) {
  lastLog_ = line;
  log_.write(line);
}

void TerminalHost::pause(int32_t milliseconds) {
  flush();
  // The pause listens on the line: a caller who hangs up meanwhile ends it at
  // once, and keys typed meanwhile wait for the next prompt.
  CallerWatch::Ms end = steadyMs() + milliseconds;
  for (CallerWatch::Ms left = milliseconds; left > 0 && !gone_; left = end - steadyMs()) {
    Transport::Read read = line_.read(typed_, static_cast<int>(left));
    if (read == Transport::Read::kGone) loseCaller(line_.goneReason());
    if (read == Transport::Read::kData) watch_.keyTyped(steadyMs());
  }
}

bool TerminalHost::callerGone() {
  flush();
  if (gone_) return true;
  // Keys typed before the line ended come first, as the next wait for a
  // key takes them: the line is looked at again only once they are read.
  if (typedNext_ < typed_.size()) return false;
  Transport::Read read = line_.read(typed_, 0);
  if (read == Transport::Read::kGone) loseCaller(line_.goneReason());
  if (read == Transport::Read::kData) watch_.keyTyped(steadyMs());
  return gone_;
}

bool TerminalHost::waitOnLine(std::chrono::milliseconds wait) {
  auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (term::hangupSignal() != 0) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    // Keys typed meanwhile stay for later; only the line's end wakes the wait.
    pollfd fds[2] = {{line_.inFd(), POLLRDHUP, 0}, {term::hangupWakeFd(), POLLIN, 0}};
    int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) != 0) {
      return false;
    }
  }
}

int TerminalHost::exit() {
  std::string shown = shown_;
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  if (plain_) {
    // A caller without ANSI turned away: the door did what it should. The
    // text stays on the caller's screen a moment before the BBS's next one
    // covers it.
    log_.write("caller turned away, no ANSI: " + shown);
    end();
    waitOnLine(std::chrono::milliseconds(2000));
    return kExitVisit;
  }
  // The module could not start. It logged why just before; a module that did
  // not has its last words logged instead.
  std::string reason = lastLog_;
  if (reason.empty()) {
    reason = "cannot start: " + shown;
    log_.write(reason);
  }
  end();
  if (!stderrIsCallers_) {
    for (char& c : reason) {
      auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    std::fprintf(stderr, "%s%s\n", stderrPrefix_.c_str(), reason.c_str());
  }
  return kExitCannotStart;
}

}  // namespace door
