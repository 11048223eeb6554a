#include "host/virtual/virtual_host.h"

#include <cstring>
#include <memory>

namespace vhost {

namespace {

// Thrown by a wait on an empty script; caught by run() alone.
struct ScriptRanOut {};

}  // namespace

VirtualHost::VirtualHost() {
  std::strcpy(user.name, "Test Caller");
  user.level = 65535;
  user.flags = host::kUserFlagAnsi;
}

VirtualHost::~VirtualHost() = default;

void VirtualHost::run(host::ModuleMain moduleMain, const std::vector<std::string>& args) {
  host::HostContext visit = context();
  std::vector<std::unique_ptr<char[]>> storage;
  std::vector<char*> argv;
  for (const auto& arg : args) {
    storage.push_back(std::make_unique<char[]>(arg.size() + 1));
    std::memcpy(storage.back().get(), arg.c_str(), arg.size() + 1);
    argv.push_back(storage.back().get());
  }
  argv.push_back(nullptr);
  try {
    moduleMain(visit, static_cast<int>(args.size()), argv.data());
  } catch (const host::HostExited&) {
    exited_ = true;
  } catch (const ScriptRanOut&) {
    ranOut_ = true;
  }
  // Keys the visit did not read are not typed into the next one.
  unread_ = pending_.size() - next_;
  pending_.clear();
  next_ = 0;
  decoder_ = term::KeyDecoder(false);
  hangUpAt_ = std::string::npos;
}

void VirtualHost::type(std::string_view keys) {
  pending_.append(keys);
}

void VirtualHost::hangUp() {
  hangUpAt_ = pending_.size();
}

void VirtualHost::typeLine(std::string_view line) {
  type(line);
  type("\r");
}

const VirtualHost::Cell& VirtualHost::cell(int column, int row) const {
  return cells_[row - 1][column - 1];
}

std::string VirtualHost::text(int column, int row, int length) const {
  std::string out;
  for (int c = column; c < column + length && c <= templates::kScreenColumns; ++c) {
    out += static_cast<char>(cell(c, row).ch);
  }
  return out;
}

std::string VirtualHost::rowText(int row) const {
  std::string out = text(1, row, templates::kScreenColumns);
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

bool VirtualHost::writeCell(uint8_t ch) {
  if (cursor_.placeCell() == templates::ScreenCursor::Placement::kDropped) return false;
  cells_[cursor_.row - 1][cursor_.column - 1] = Cell{ch, color_};
  cursor_.advance();
  return true;
}

void VirtualHost::eraseBack() {
  // The cell left of the cursor, across a wrap to the row above, becomes a
  // blank and the cursor stands on it, as the terminal host does.
  if (cursor_.column > 1) {
    --cursor_.column;
  } else if (cursor_.row > 1) {
    --cursor_.row;
    cursor_.column = templates::kScreenColumns;
  } else {
    return;
  }
  cells_[cursor_.row - 1][cursor_.column - 1] = Cell{' ', color_};
}

void VirtualHost::clearScreen() {
  for (auto& row : cells_) {
    for (auto& c : row) c = Cell{};
  }
  cursor_ = templates::ScreenCursor{};
  ++clears_;
}

void VirtualHost::print(const char* text, std::size_t length) {
  templates::walkPrintText(
      text, length, [this](uint8_t attribute) { color_ = attribute; },
      [this](uint8_t ch) { writeCell(ch); }, [this] { return cursor_.column; });
}

void VirtualHost::putString(const char* text) {
  host::walkPutString(
      text, [this] { clearScreen(); }, [this](uint8_t ch) { writeCell(ch); });
}

void VirtualHost::putChar(char c) {
  writeCell(static_cast<uint8_t>(c));
}

void VirtualHost::setColor(uint8_t attribute) {
  color_ = attribute;
}

void VirtualHost::gotoXY(int16_t column, int16_t row) {
  cursor_.place(column, row);
}

void VirtualHost::clearEol() {
  for (int c = cursor_.column; c <= templates::kScreenColumns; ++c) {
    cells_[cursor_.row - 1][c - 1] = Cell{' ', color_};
  }
}

term::Key VirtualHost::nextKey() {
  // One decoder for the whole visit, as on a terminal: one byte may complete
  // more than one key, and the others come with the next byte or the end.
  while (next_ < pending_.size() && next_ < hangUpAt_) {
    if (auto key = decoder_.feed(static_cast<uint8_t>(pending_[next_++]))) return *key;
  }
  // The script's end, or the hang-up, is a quiet moment: a sequence begun is
  // complete as it stands.
  if (auto key = decoder_.flush()) return *key;
  if (next_ >= hangUpAt_) throw host::HostCallerGone{};
  throw ScriptRanOut{};
}

char VirtualHost::waitKey(const char* keys) {
  if (onWait) onWait(*this);
  return host::waitForKey(keys, [this] { return nextKey(); });
}

void VirtualHost::input(char* buffer, uint16_t limit, int mode) {
  if (onWait) onWait(*this);
  host::LineInput line(buffer, limit, mode);
  host::LineEcho echo;
  while (echo.feed(
      line, nextKey(), [this](uint8_t ch) { return writeCell(ch); }, [this] { eraseBack(); })) {
  }
}

void VirtualHost::log(int /*level*/, const char* line) {
  log_.emplace_back(line);
  if (onLog) onLog(log_.back());
}

void VirtualHost::pause(int32_t milliseconds) {
  if (onPause) onPause(*this, milliseconds);
  pauses_.push_back(milliseconds);
}

int VirtualHost::exit() {
  return 0;
}

}  // namespace vhost
