/*
 * Starts a program on one end of a socket pair, or connects to a local port, and plays the telnet
 * client at the other end. Received bytes enter through pump, which keeps them raw and passes them
 * to libtelnet; onEvent then feeds the data to the emulator, sends protocol replies and notes
 * option offers. No thread reads in the background: the waiting calls drive pump, and rowText,
 * cell and screenText show what earlier pumps took in.
 */
#include "testing/telnet_peer.h"

#include <fcntl.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "testing/child_process.h"
#include "testing/vterm_cells.h"

namespace {

// A client that lets the server echo and drop go-ahead, and wants nothing else.
const telnet_telopt_t kClientOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

TelnetPeer::TelnetPeer(const std::vector<std::string>& argv, const std::string& cwd,
                       const std::vector<std::string>& env) {
  int pair[2];
  int out[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 ||
      ::pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("TelnetPeer: no socket pair");
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("TelnetPeer: fork failed");
  // dup2 leaves its copy open across exec but does nothing when both numbers are equal, so that
  // case clears close-on-exec by hand. The parent's ends close at exec, so the door does not hold
  // its own caller's side open.
  if (pid_ == 0) {
    // The door's end as descriptor kDoorSocket, open across exec.
    if (pair[0] == kDoorSocket) {
      ::fcntl(kDoorSocket, F_SETFD, 0);
    } else {
      ::dup2(pair[0], kDoorSocket);
    }
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::setsid();  // no controlling terminal: the socket is the only line
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(126);
    // putenv stores the pointer, not a copy; env's strings stay alive until exec replaces the
    // process.
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    ::execvp(args[0], args.data());
    std::perror(args[0]);
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  ::close(pair[0]);
  ::close(out[1]);
  socket_ = pair[1];
  stdout_ = out[0];
  ::fcntl(stdout_, F_SETFL, ::fcntl(stdout_, F_GETFL) | O_NONBLOCK);
  startClient();
}

TelnetPeer::TelnetPeer(int port) {
  // With reaped_ set, the destructor kills nothing and waitExit drains the socket and returns
  // status_, still -1.
  reaped_ = true;  // no program of ours
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in board{};
  board.sin_family = AF_INET;
  board.sin_port = htons(static_cast<uint16_t>(port));
  board.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (socket_ < 0 || ::connect(socket_, reinterpret_cast<sockaddr*>(&board), sizeof board) != 0) {
    throw std::runtime_error("TelnetPeer: no board answers on port " + std::to_string(port));
  }
  startClient();
}

// Both constructors end here, once socket_ is open. libtelnet keeps `this` for onEvent, so the
// object must stay at its address.
void TelnetPeer::startClient() {
  ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
  telnet_ = telnet_init(kClientOptions, onEvent, 0, this);
  vterm_ = vterm_new(kRows, kColumns);
  vterm_set_utf8(vterm_, 0);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_reset(screen_, 1);
}

TelnetPeer::~TelnetPeer() {
  if (!reaped_) killAndReap(pid_);
  if (socket_ >= 0) ::close(socket_);
  if (stdout_ >= 0) ::close(stdout_);
  if (telnet_ != nullptr) telnet_free(telnet_);
  if (vterm_ != nullptr) vterm_free(vterm_);
}

void TelnetPeer::onEvent(telnet_t* /*telnet*/, telnet_event_t* event, void* self) {
  auto* peer = static_cast<TelnetPeer*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      peer->data_.append(event->data.buffer, event->data.size);
      vterm_input_write(peer->vterm_, event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND: {
      const char* data = event->data.buffer;
      std::size_t left = event->data.size;
      // send may take only part: of 10 bytes with 4 taken, 6 stay for the next turn. A full buffer
      // is given up to 100 ms to make room before another try; other errors drop the rest.
      while (left > 0 && peer->socket_ >= 0) {
        ssize_t n = ::send(peer->socket_, data, left, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
          pollfd p{peer->socket_, POLLOUT, 0};
          ::poll(&p, 1, 100);
          continue;
        }
        if (n <= 0) break;
        data += n;
        left -= static_cast<std::size_t>(n);
      }
      break;
    }
    case TELNET_EV_WILL:
      peer->wills_.push_back(event->neg.telopt);
      break;
    case TELNET_EV_DO:
      peer->dos_.push_back(event->neg.telopt);
      break;
    default:
      break;
  }
}

void TelnetPeer::type(std::string_view text) {
  telnet_send(telnet_, text.data(), text.size());
}

void TelnetPeer::sendRaw(std::string_view bytes) {
  if (socket_ >= 0) ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void TelnetPeer::sendSubnegotiation(unsigned char option, std::string_view data) {
  telnet_subnegotiation(telnet_, option, data.data(), data.size());
}

// Takes in what has already arrived before closing, because pump reads nothing once socket_ is -1.
void TelnetPeer::hangUp() {
  while (pump(0)) {
  }
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

// True means bytes were taken in, so a `while (pump(0))` loop ends once nothing is ready. False
// covers a timeout, an error and the far end's close; closed_ marks the last.
bool TelnetPeer::pump(int timeoutMs) {
  if (socket_ < 0) return false;
  pollfd p{socket_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
  if (n == 0) closed_ = true;
  if (n <= 0) return false;
  raw_.append(buffer, static_cast<std::size_t>(n));
  telnet_recv(telnet_, buffer, static_cast<std::size_t>(n));
  return true;
}

bool TelnetPeer::waitForText(std::string_view text, int timeoutMs) {
  auto deadline = ChildClock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Looking before testing the deadline lets text from the last pump count, and gives a timeout
    // of 0 one look.
    if (vtermShowsText(screen_, kRows, kColumns, text)) return true;
    if (msLeft(deadline) == 0) return false;
    pump(std::min(msLeft(deadline), 50));
  }
}

std::string TelnetPeer::rowText(int row) const {
  return vtermRowText(screen_, row, kColumns);
}

VTermPcCell TelnetPeer::cell(int column, int row) const {
  return vtermPcCell(screen_, column, row);
}

std::string TelnetPeer::screenText() const {
  std::string out;
  for (int row = 1; row <= kRows; ++row) out += rowText(row) + "\n";
  return out;
}

int TelnetPeer::waitExit(int timeoutMs) {
  if (!reaped_) {
    // pump is handed over so that output can be read during the wait: a door blocked on a full
    // socket would not reach its exit.
    std::optional<int> status = awaitEnd(pid_, timeoutMs, [this](int ms) { return pump(ms); });
    if (!status) return -1;
    reaped_ = true;
    status_ = *status;
  }
  // Bytes written just before the door ended can still be in the socket.
  while (pump(0)) {
  }
  return status_;
}

bool TelnetPeer::waitForClose(int timeoutMs) {
  auto deadline = ChildClock::now() + std::chrono::milliseconds(timeoutMs);
  while (!closed_ && socket_ >= 0 && msLeft(deadline) > 0) pump(std::min(msLeft(deadline), 50));
  return closed_;
}

std::string TelnetPeer::standardOutput() {
  char buffer[4096];
  ssize_t n;
  // The pipe is non-blocking, so read fails instead of waiting when it is empty. Text gathers
  // across calls.
  while ((n = ::read(stdout_, buffer, sizeof buffer)) > 0) {
    stdoutText_.append(buffer, static_cast<std::size_t>(n));
  }
  return stdoutText_;
}
