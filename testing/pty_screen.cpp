/*
 * Runs a program on a pseudo-terminal and keeps its screen in libvterm. The constructor forks the
 * child and sets up the emulator; after that, output is taken in only while a wait or hangUp calls
 * pump, which hands each batch to both raw_ and the emulator. The screen getters show the state
 * reached so far and read nothing new, so a test waits first and looks afterwards. Once hungUp_ is
 * set, pump returns at once.
 */
#include "testing/pty_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "testing/child_process.h"

namespace {

// The descriptor is non-blocking, so one write may take only part of the data or none: the loop
// goes on from where it stopped and polls while the line is full.
void writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return;  // the child is gone; what it would have read does not matter
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

// What the terminal answers (cursor reports and the like) goes back to the
// child as a real terminal's would.
void answerChild(const char* bytes, std::size_t length, void* user) {
  writeAll(*static_cast<int*>(user), bytes, length);
}

}  // namespace

PtyScreen::PtyScreen(const std::vector<std::string>& argv, const Options& options)
    : columns_(options.columns), rows_(options.rows) {
  if (argv.empty()) throw std::invalid_argument("PtyScreen: no program");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // The size is set along with the terminal, so the child finds it at its very first query.
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("PtyScreen: forkpty failed");
  if (pid_ == 0) {
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) _exit(126);
    ::setenv("TERM", "xterm", 1);
    if (options.utf8) {
      ::setenv("LANG", "C.UTF-8", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
    } else {
      ::unsetenv("LANG");
      ::setenv("LC_ALL", "C", 1);
    }
    // putenv keeps the pointer instead of copying, so the strings must last until the exec. Coming
    // after the settings above, an entry such as LANG=C replaces them.
    for (const auto& e : options.env) ::putenv(const_cast<char*>(e.c_str()));
    ::execvp(args[0], args.data());
    // Standard error is the pseudo-terminal here, so a failed start can be read on the screen.
    std::perror(args[0]);
    _exit(127);
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);

  // libvterm takes the rows before the columns.
  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, options.utf8 ? 1 : 0);
  // The callback gets the address of master_, not its value. The address stays good because the
  // object cannot be copied or moved.
  vterm_output_set_callback(vterm_, answerChild, &master_);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_reset(screen_, 1);
}

PtyScreen::~PtyScreen() {
  // The number of a reaped child may already belong to another process, so it must not be
  // signalled again.
  if (!reaped_) killAndReap(pid_);
  if (master_ >= 0) ::close(master_);
  if (vterm_ != nullptr) vterm_free(vterm_);
}

void PtyScreen::send(std::string_view bytes) {
  if (master_ >= 0) writeAll(master_, bytes.data(), bytes.size());
}

void PtyScreen::hangUp() {
  // What the child has written so far is taken in first, as nothing can be read after the close.
  drain();
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  hungUp_ = true;
}

bool PtyScreen::pump(int timeoutMs) {
  if (hungUp_) return false;
  pollfd p{master_, POLLIN, 0};
  int ready = ::poll(&p, 1, timeoutMs);
  if (ready <= 0) return false;
  char buffer[4096];
  ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n > 0) {
    raw_.append(buffer, static_cast<std::size_t>(n));
    // This may call answerChild, which writes to master_ before the call returns.
    vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  hungUp_ = true;  // EIO: every slave descriptor is closed
  return false;
}

void PtyScreen::drain() {
  while (pump(0)) {
  }
}

bool PtyScreen::waitFor(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = ChildClock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return true;
    if (hungUp_ || msLeft(deadline) == 0) {
      // On a timeout, output already waiting may still meet the condition, so it is taken in and
      // done() is asked once more.
      drain();
      return done();
    }
    pump(msLeft(deadline));
  }
}

bool PtyScreen::waitForText(std::string_view utf8Text, int timeoutMs) {
  return waitFor([&] { return vtermShowsText(screen_, rows_, columns_, utf8Text); }, timeoutMs);
}

std::string PtyScreen::rowText(int row) const {
  return vtermRowText(screen_, row, columns_);
}

std::string PtyScreen::screenText() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) out += '\n';
    out += rowText(row);
  }
  return out;
}

PtyScreen::Cell PtyScreen::cell(int column, int row) const {
  return vtermPcCell(screen_, column, row);
}

int PtyScreen::cursorColumn() const {
  return vtermCursorColumn(vterm_);
}

int PtyScreen::cursorRow() const {
  return vtermCursorRow(vterm_);
}

int PtyScreen::waitExit(int timeoutMs) {
  // A child can be reaped only once, so later calls return the stored status. After a timeout it
  // stays unreaped, for another call or the destructor to collect.
  if (!reaped_) {
    std::optional<int> status = awaitEnd(pid_, timeoutMs, [this](int ms) { return pump(ms); });
    if (!status) return -1;
    reaped_ = true;
    status_ = *status;
  }
  // The child may have written its last output just before it ended, after the last pump.
  drain();
  return status_;
}
