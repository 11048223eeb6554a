/*
 * Plays a scripted visit: writes the data files to a scratch directory, runs the module there and
 * returns the calls it made on the host. Key waits and line inputs read one script through one
 * decoder, so what one prompt leaves unread goes to the next. Once the script runs out, an
 * exception stands for the hang-up.
 */
#include "module/tests/visits/recorded_visit.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "host/host.h"
#include "host/host_kit.h"
#include "module/main_flow.h"
#include "term/keys.h"

namespace {

class RecordingHost final : public host::Host {
 public:
  explicit RecordingHost(std::string keys) : keys_(std::move(keys)) {}
  std::vector<HostCall> calls;

  void print(const char* text, std::size_t length) override {
    calls.push_back({HostCall::Kind::kPrint, std::string(text, length)});
  }
  void putString(const char* text) override { calls.push_back({HostCall::Kind::kPutString, text}); }
  void putChar(char c) override {
    // The cast keeps high bytes positive: where char is signed, 0xDB is recorded as 219, not -37.
    calls.push_back({HostCall::Kind::kPutChar, {}, static_cast<uint8_t>(c)});
  }
  void setColor(uint8_t attribute) override {
    calls.push_back({HostCall::Kind::kSetColor, {}, attribute});
  }
  void gotoXY(int16_t column, int16_t row) override {
    calls.push_back({HostCall::Kind::kGotoXY, {}, column, row});
  }
  void clearEol() override { calls.push_back({HostCall::Kind::kClearEol, {}}); }
  char waitKey(const char* keys) override {
    // Recorded before the key is read, so a wait at which the caller hangs up is still in the
    // list.
    calls.push_back({HostCall::Kind::kWaitKey, {}});
    return host::waitForKey(keys, [&] { return nextKey(nullptr); });
  }
  void input(char* buffer, uint16_t limit, int mode) override {
    host::LineInput line(buffer, limit, mode);
    std::string typed;
    while (line.feed(nextKey(&typed)) != host::LineInput::Action::kDone) {
    }
    // Holds the raw bytes read, editing keys included, not the finished line. A hang-up halfway
    // through throws before this, leaving no input call.
    calls.push_back({HostCall::Kind::kInput, typed, limit, mode});
  }
  void log(int, const char*) override {}
  void pause(int32_t milliseconds) override {
    calls.push_back({HostCall::Kind::kPause, {}, milliseconds});
  }
  int exit() override { return 0; }

 private:
  // The next key of the script; the caller is gone once it has run out.
  term::Key nextKey(std::string* typed) {
    while (next_ < keys_.size()) {
      char byte = keys_[next_++];
      if (typed != nullptr) *typed += byte;
      if (auto key = decoder_.feed(static_cast<uint8_t>(byte))) return *key;
    }
    // A key the decoder still holds at the end of the script is delivered before the hang-up.
    if (auto key = decoder_.flush()) return *key;
    throw host::HostCallerGone{};
  }

  std::string keys_;
  std::size_t next_ = 0;
  term::KeyDecoder decoder_{false};  // kept: one byte may complete more than one key
};

}  // namespace

void placeVisit(const std::filesystem::path& dir, const VisitSetup& setup,
                const std::string& program) {
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the module opens the file.
  std::ofstream(dir / "WALL.DEF", std::ios::binary) << setup.templateFile;
  std::ofstream(dir / "WALL.DAT", std::ios::binary) << setup.wallFile;
  if (!program.empty()) std::filesystem::create_symlink(program, dir / "WALL");
}

std::vector<HostCall> recordVisit(const VisitSetup& setup) {
  char pattern[] = "/tmp/murivex-replay-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no scratch directory");
  std::filesystem::path dir = pattern;
  placeVisit(dir, setup);

  host::UserRecord user{};
  std::strcpy(user.name, "Replay Caller");
  user.level = 65535;
  user.flags = host::kUserFlagAnsi;
  RecordingHost host(setup.keys);
  host::HostContext context{host, user, 1, dir.string(), setup.speed};
  // Must outlive the run, since argv points into it.
  std::string module = (dir / "WALL").string();
  std::vector<char*> argv = {module.data(), nullptr};
  try {
    wall::moduleMain(context, 1, argv.data());
  } catch (const host::HostExited&) {
  }
  std::filesystem::remove_all(dir);
  // A member is not moved implicitly on return; without the move the whole list would be copied.
  return std::move(host.calls);
}
