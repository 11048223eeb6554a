/*
 * Turns the free host calls into calls on the Host inside the context, so the module's code stays
 * the same whichever host it runs on. Printed and logged text is formatted here first, so a host
 * receives finished text and never sees the arguments. The second half is the key matching and
 * line editing that hosts share; it touches no screen and reports what to show through its return
 * values.
 */
#include "host/host.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host_kit.h"
#include "term/format.h"

namespace host {

void hostPrintf(HostContext& context, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = term::vformat(format, args);
  va_end(args);
  context.host.print(text.data(), text.size());
}

void hostPutString(HostContext& context, const char* text) {
  context.host.putString(text);
}
void hostPutChar(HostContext& context, char c) {
  context.host.putChar(c);
}
void hostSetColor(HostContext& context, uint8_t attribute) {
  context.host.setColor(attribute);
}
void hostGotoXY(HostContext& context, int16_t column, int16_t row) {
  context.host.gotoXY(column, row);
}
void hostClearEol(HostContext& context) {
  context.host.clearEol();
}
char hostWaitKey(HostContext& context, const char* keys) {
  return context.host.waitKey(keys);
}
void hostInput(HostContext& context, char* buffer, uint16_t limit, int mode) {
  context.host.input(buffer, limit, mode);
}

void hostLog(HostContext& context, int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = term::vformat(format, args);
  va_end(args);
  context.host.log(level, line.c_str());
}

bool hostCallerGone(HostContext& context) {
  return context.host.callerGone();
}

void hostPause(HostContext& context, int32_t milliseconds) {
  context.host.pause(milliseconds);
}
void hostExit(HostContext& context) {
  // The host's exit() runs while the exception is being built, so its work is done before the
  // module's stack unwinds.
  throw HostExited{context.host.exit()};
}

// ---- host kit ---------------------------------------------------------------

int matchWaitKey(const char* keys, uint8_t typed) {
  // strchr also finds the terminator, so without this test a zero byte would match every set.
  if (typed == 0) return -1;
  // The exact byte goes first: with both q and Q in the set, q stays q; with Q alone, 0x71 becomes
  // 0x51.
  if (std::strchr(keys, typed) != nullptr) return typed;
  if (typed >= 'a' && typed <= 'z') {
    auto upper = static_cast<uint8_t>(typed - 'a' + 'A');
    if (std::strchr(keys, upper) != nullptr) return upper;
  }
  return -1;
}

LineInput::LineInput(char* buffer, uint16_t limit, int mode)
    : buffer_(buffer), limit_(limit), mode_(mode) {
  // Even a limit of 0 needs one byte here, for the terminator.
  buffer_[0] = '\0';
}

bool LineInput::accepts(uint8_t ch) const {
  if (mode_ == kInputNumber) return ch >= '0' && ch <= '9';
  return (ch >= 0x20 && ch < 0x7F) || ch >= 0x80;
}

LineInput::Action LineInput::feed(const term::Key& key) {
  if (key.kind != term::KeyKind::kChar) return Action::kIgnore;
  if (key.ch == '\r' || key.ch == '\n') return Action::kDone;
  if (key.ch == 0x08 || key.ch == 0x7F) {
    if (length_ == 0) return Action::kIgnore;
    buffer_[--length_] = '\0';
    return Action::kErase;
  }
  // Enter and Backspace are handled above, so they still work on a full line: with limit 3, "abc"
  // ignores d, and Backspace leaves "ab".
  if (!accepts(key.ch) || length_ >= limit_) return Action::kIgnore;
  buffer_[length_++] = static_cast<char>(key.ch);
  buffer_[length_] = '\0';
  echoed_ = key.ch;
  return Action::kEcho;
}

}  // namespace host
