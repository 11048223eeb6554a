#include "wall/host/terminal/terminal_host.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "term/keys.h"
#include "wall/host/host.h"
#include "wall/host/host_kit.h"
#include "wall/host/terminal/host_log.h"
#include "wall/host/terminal/host_settings.h"
#include "wall/host/terminal/terminal_screen.h"

namespace {

// The signals after which the terminal is given back before the process dies.
constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT};
constexpr std::size_t kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// How long a lone ESC waits for the rest of a sequence before it counts as the
// Escape key: a terminal sends a key's sequence in one go.
constexpr int kEscapeWaitMs = 50;

// What the signal handler needs to give the terminal back, in plain data.
struct TerminalRestore {
  volatile sig_atomic_t armed = 0;
  int inFd = -1;
  int outFd = -1;
  bool haveTermios = false;
  termios saved{};
};
TerminalRestore restoreState;

constexpr char kCleanTerminal[] = "\x1b[0m\x1b[?25h";

void onFatalSignal(int signo) {
  if (restoreState.armed) {
    restoreState.armed = 0;
    // Async-signal-safe only: the module's unwritten output is lost, the
    // terminal is not.
    ssize_t ignored = ::write(restoreState.outFd, kCleanTerminal, sizeof kCleanTerminal - 1);
    (void)ignored;
    if (restoreState.haveTermios) ::tcsetattr(restoreState.inFd, TCSANOW, &restoreState.saved);
  }
  ::signal(signo, SIG_DFL);
  ::raise(signo);
}

bool localeIsUtf8() {
  std::string previous = std::setlocale(LC_CTYPE, nullptr);
  bool utf8 =
      std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

class TerminalHost;
TerminalHost* activeTerminal = nullptr;  // for the exit handler

class TerminalHost final : public Host {
 public:
  TerminalHost(int inFd, int outFd, bool utf8, std::string logPath)
      : inFd_(inFd), outFd_(outFd), screen_(utf8), decoder_(utf8), logPath_(std::move(logPath)) {}
  ~TerminalHost() override { end(); }
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Takes the terminal: raw keys without echo, and the hooks that give it back
  // on every way out.
  void begin();
  // Writes what is left, leaves the screen in its default colour with the
  // cursor shown and gives the terminal back. Runs once; later calls do nothing.
  void end();

  void print(const char* text, std::size_t length) override { screen_.print(text, length); }
  void putString(const char* text) override { screen_.putString(text); }
  void putChar(char c) override { screen_.putChar(static_cast<uint8_t>(c)); }
  void setColor(uint8_t attribute) override { screen_.setColor(attribute); }
  void gotoXY(int16_t column, int16_t row) override { screen_.gotoXY(column, row); }
  void clearEol() override { screen_.clearEol(); }
  char waitKey(const char* keys) override;
  void input(char* buffer, uint16_t limit, int mode) override;
  void log(int level, const char* line) override;
  void pause(int32_t milliseconds) override;
  [[noreturn]] void exit() override;

 private:
  void flush();
  term::Key nextKey();

  int inFd_;
  int outFd_;
  TerminalScreen screen_;
  term::KeyDecoder decoder_;
  std::string logPath_;
  bool begun_ = false;
  bool outputLost_ = false;
  uint8_t inBuffer_[256];
  std::size_t inLength_ = 0;
  std::size_t inNext_ = 0;
  struct sigaction previousActions_[kSignalCount] {};
  struct sigaction previousPipe_ {};
};

void endActiveTerminal() {
  if (activeTerminal != nullptr) activeTerminal->end();
}

void TerminalHost::begin() {
  static bool exitHookSet = false;
  if (!exitHookSet) {
    std::atexit(endActiveTerminal);
    exitHookSet = true;
  }
  activeTerminal = this;
  begun_ = true;

  restoreState.inFd = inFd_;
  restoreState.outFd = outFd_;
  restoreState.haveTermios = ::isatty(inFd_) == 1 && ::tcgetattr(inFd_, &restoreState.saved) == 0;

  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    ::sigaction(kFatalSignals[i], &action, &previousActions_[i]);
  }
  // A caller who hung up makes writes fail; that must not kill the visit
  // before the terminal is given back.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &previousPipe_);
  restoreState.armed = 1;

  if (restoreState.haveTermios) {
    // Raw: every key as it is typed, nothing echoed, no signal keys, and no
    // output processing (the host places the cursor itself and never sends a
    // line end).
    termios raw = restoreState.saved;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(inFd_, TCSANOW, &raw);
  }
}

void TerminalHost::end() {
  if (!begun_) return;
  begun_ = false;
  screen_.finish();
  flush();
  restoreState.armed = 0;
  if (restoreState.haveTermios) ::tcsetattr(inFd_, TCSANOW, &restoreState.saved);
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    ::sigaction(kFatalSignals[i], &previousActions_[i], nullptr);
  }
  ::sigaction(SIGPIPE, &previousPipe_, nullptr);
  if (activeTerminal == this) activeTerminal = nullptr;
}

void TerminalHost::flush() {
  std::string& out = screen_.pending();
  const char* data = out.data();
  std::size_t left = outputLost_ ? 0 : out.size();
  while (left > 0) {
    ssize_t n = ::write(outFd_, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{outFd_, POLLOUT, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      outputLost_ = true;  // the caller is gone; what is left has no reader
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  out.clear();
}

term::Key TerminalHost::nextKey() {
  for (;;) {
    while (inNext_ < inLength_) {
      if (auto key = decoder_.feed(inBuffer_[inNext_++])) return *key;
    }
    flush();
    if (decoder_.pending()) {
      pollfd p{inFd_, POLLIN, 0};
      int ready = ::poll(&p, 1, kEscapeWaitMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        if (auto key = decoder_.flush()) return *key;
        continue;
      }
    }
    ssize_t n = ::read(inFd_, inBuffer_, sizeof inBuffer_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{inFd_, POLLIN, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    // End of input or a broken line: the caller is gone and the visit ends.
    if (n <= 0) exit();
    inLength_ = static_cast<std::size_t>(n);
    inNext_ = 0;
  }
}

char TerminalHost::waitKey(const char* keys) {
  for (;;) {
    term::Key key = nextKey();
    if (key.kind != term::KeyKind::kChar) continue;
    int match = matchWaitKey(keys, key.ch);
    if (match >= 0) return static_cast<char>(match);
  }
}

void TerminalHost::input(char* buffer, uint16_t limit, int mode) {
  LineInput line(buffer, limit, mode);
  // Characters typed past column 80 are kept but not shown; Backspace takes
  // those back first, without touching the screen.
  std::size_t hidden = 0;
  for (;;) {
    switch (line.feed(nextKey())) {
      case LineInput::Action::kIgnore:
        break;
      case LineInput::Action::kEcho:
        if (!screen_.putChar(line.echoed())) ++hidden;
        break;
      case LineInput::Action::kErase:
        if (hidden > 0) {
          --hidden;
        } else {
          screen_.eraseBack();
        }
        break;
      case LineInput::Action::kDone:
        return;
    }
  }
}

void TerminalHost::log(int /*level*/, const char* line) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  appendLogLine(logPath_, formatLogLine(local, line));
}

void TerminalHost::pause(int32_t milliseconds) {
  flush();
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void TerminalHost::exit() {
  end();
  std::exit(0);
}

}  // namespace

int runTerminalHost(int argc, char** argv, ModuleMain moduleMain) {
  HostCommandLine line = parseHostCommandLine(argc, argv);
  if (!line.ok()) {
    std::fprintf(stderr, "wallmodule: unknown host setting '%s'\n", line.badSetting.c_str());
    return 2;
  }
  const HostSettings& settings = line.settings;

  // The local caller: the sysop at the console, with every right.
  UserRecord user{};
  std::string name = settings.user;
  if (name.empty()) {
    const char* login = std::getenv("USER");
    name = login != nullptr && *login != '\0' ? login : "Sysop";
  }
  std::strncpy(user.name, name.c_str(), sizeof user.name - 1);
  user.level = 65535;
  user.flags = kUserFlagAnsi;
  currentUser = &user;
  nodeNumber = 1;
  systemPath = ".";
  hostGateValue = settings.speed;

  bool utf8 = settings.charset == HostCharset::kByLocale ? localeIsUtf8()
                                                         : settings.charset == HostCharset::kUtf8;
  std::string logPath =
      settings.logPath.empty() ? std::string(systemPath) + "/murivex.log" : settings.logPath;

  {
    TerminalHost host(STDIN_FILENO, STDOUT_FILENO, utf8, logPath);
    host.begin();
    hostInstall(&host);
    moduleMain(line.moduleArgc(), line.moduleArgv.data());
    hostInstall(nullptr);
  }
  currentUser = nullptr;
  return 0;
}
