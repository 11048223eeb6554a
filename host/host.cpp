#include "host/host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host_kit.h"
#include "term/format.h"

UserRecord* currentUser = nullptr;
int16_t nodeNumber = 0;
const char* systemPath = "";
int32_t hostGateValue = 0;

namespace {

Host* activeHost = nullptr;

}  // namespace

void hostInstall(Host* host) {
  activeHost = host;
}
Host* hostInstalled() {
  return activeHost;
}

void hostPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = term::vformat(format, args);
  va_end(args);
  activeHost->print(text.data(), text.size());
}

void hostPutString(const char* text) {
  activeHost->putString(text);
}
void hostPutChar(char c) {
  activeHost->putChar(c);
}
void hostSetColor(uint8_t attribute) {
  activeHost->setColor(attribute);
}
void hostGotoXY(int16_t column, int16_t row) {
  activeHost->gotoXY(column, row);
}
void hostClearEol() {
  activeHost->clearEol();
}
char hostWaitKey(const char* keys) {
  return activeHost->waitKey(keys);
}
void hostInput(char* buffer, uint16_t limit, int mode) {
  activeHost->input(buffer, limit, mode);
}

void hostLog(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = term::vformat(format, args);
  va_end(args);
  activeHost->log(level, line.c_str());
}

void hostPause(int32_t milliseconds) {
  activeHost->pause(milliseconds);
}
void hostExit() {
  activeHost->exit();
  // A host whose exit returned broke its contract; end here all the same.
  std::abort();
}

// ---- host kit ---------------------------------------------------------------

void ScreenCursor::place(int toColumn, int toRow) {
  column = toColumn < 1 ? 1 : (toColumn > kScreenColumns ? kScreenColumns : toColumn);
  row = toRow < 1 ? 1 : (toRow > kScreenRows ? kScreenRows : toRow);
}

ScreenCursor::Placement ScreenCursor::placeCell() {
  Placement placement = Placement::kHere;
  if (column > kScreenColumns) {
    if (row == kScreenRows) return Placement::kDropped;
    column = 1;
    ++row;
    placement = Placement::kNextRow;
  }
  if (row == kScreenRows && column == kScreenColumns) return Placement::kDropped;
  return placement;
}

int matchWaitKey(const char* keys, uint8_t typed) {
  if (typed == 0) return -1;
  if (std::strchr(keys, typed) != nullptr) return typed;
  if (typed >= 'a' && typed <= 'z') {
    auto upper = static_cast<uint8_t>(typed - 'a' + 'A');
    if (std::strchr(keys, upper) != nullptr) return upper;
  }
  return -1;
}

LineInput::LineInput(char* buffer, uint16_t limit, int mode)
    : buffer_(buffer), limit_(limit), mode_(mode) {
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
  if (!accepts(key.ch) || length_ >= limit_) return Action::kIgnore;
  buffer_[length_++] = static_cast<char>(key.ch);
  buffer_[length_] = '\0';
  echoed_ = key.ch;
  return Action::kEcho;
}
