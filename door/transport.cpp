#include "door/transport.h"

#include <fcntl.h>
#include <libtelnet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "term/terminal_guard.h"

namespace door {

namespace {

// ---- the telnet options the door takes part in ------------------------------

// The door echoes and needs no go-ahead; an eight-bit path is welcome both
// ways. Everything else is refused, as libtelnet does for options not listed.
const telnet_telopt_t kTelnetOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

bool isSocket(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// A chunk small enough that a descriptor reported writable takes it without
// blocking for long; a blocked write still returns on SIGHUP or SIGTERM.
constexpr std::size_t kWriteChunk = 512;

}  // namespace

Transport::Transport(int inFd, int outFd, bool telnet)
    : inFd_(inFd), outFd_(outFd), inIsSocket_(isSocket(inFd)), outIsSocket_(isSocket(outFd)) {
  if (telnet) telnet_ = telnet_init(kTelnetOptions, onTelnetEvent, 0, this);
}

Transport::~Transport() {
  if (telnet_ != nullptr) telnet_free(telnet_);
}

void Transport::begin() {
  if (telnet_ == nullptr) return;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
}

void Transport::onTelnetEvent(telnet_t* /*telnet*/, telnet_event_t* event, void* self) {
  auto* line = static_cast<Transport*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      if (line->typed_ != nullptr) {
        line->fold_.feed(std::string_view(event->data.buffer, event->data.size), *line->typed_);
      }
      break;
    case TELNET_EV_SEND:
      // libtelnet hands its output over in pieces (every doubled 0xFF is one);
      // a write, and a read for the answers to negotiation, gathers them.
      if (line->outgoing_ != nullptr) {
        line->outgoing_->append(event->data.buffer, event->data.size);
      } else {
        line->writeRaw(event->data.buffer, event->data.size);
      }
      break;
    case TELNET_EV_ERROR:
      line->lose(std::string("telnet protocol error: ") + event->error.msg);
      break;
    default:
      break;  // negotiation is answered by libtelnet; no subnegotiation reaches it
  }
}

void Transport::lose(std::string reason) {
  if (goneReason_.empty()) goneReason_ = std::move(reason);
}

bool Transport::checkSignal() {
  int signo = term::hangupSignal();
  if (signo == 0) return false;
  lose(term::signalName(signo));
  return true;
}

Transport::Read Transport::read(std::string& into, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    if (gone() || checkSignal()) return Read::kGone;
    int wakeRead = term::hangupWakeFd();
    pollfd fds[2] = {{inFd_, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    int ready = ::poll(fds, wakeRead >= 0 ? 2 : 1, timeoutMs < 0 ? -1 : msUntil(deadline));
    if (ready < 0 && errno != EINTR) {
      lose(std::string("poll: ") + std::strerror(errno));
      return Read::kGone;
    }
    if (ready == 0) return Read::kTimeout;
    if (ready < 0 || fds[0].revents == 0) continue;  // a signal: looked at above

    char buffer[512];
    ssize_t n = inIsSocket_ ? ::recv(inFd_, buffer, sizeof buffer, MSG_DONTWAIT)
                            : ::read(inFd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n == 0) {
      lose(telnet_ != nullptr ? "the connection was closed" : "end of input");
      return Read::kGone;
    }
    if (n < 0) {
      lose(errno == EIO ? "the line hung up" : std::string("read error: ") + std::strerror(errno));
      return Read::kGone;
    }
    std::size_t before = into.size();
    if (telnet_ != nullptr) {
      // Answers to the peer's negotiation gather and go in one write: a peer
      // that floods options gets one packet per read, not one per option.
      std::string answers;
      std::string protocol;
      subnegotiations_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), protocol);
      typed_ = &into;
      outgoing_ = &answers;
      if (!protocol.empty()) telnet_recv(telnet_, protocol.data(), protocol.size());
      typed_ = nullptr;
      outgoing_ = nullptr;
      if (!answers.empty()) writeRaw(answers.data(), answers.size());
    } else {
      fold_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), into);
    }
    if (into.size() > before) return Read::kData;
    if (gone()) return Read::kGone;
    if (timeoutMs >= 0 && msUntil(deadline) == 0) return Read::kTimeout;
  }
}

bool Transport::write(std::string_view bytes) {
  if (gone() || checkSignal()) return false;
  if (bytes.empty()) return true;
  if (telnet_ != nullptr) {
    std::string encoded;
    encoded.reserve(bytes.size() + bytes.size() / 8);
    outgoing_ = &encoded;
    telnet_send(telnet_, bytes.data(), bytes.size());
    outgoing_ = nullptr;
    writeRaw(encoded.data(), encoded.size());
  } else if (bytes.find('\xff') != std::string_view::npos) {
    // A board that carries a standard-I/O door to a telnet caller may pass
    // the output on raw (Synchronet does), and a 0xFF there is a lone IAC,
    // which the caller's client takes together with the byte after it. No
    // byte of the screen's sequences or of UTF-8 is 0xFF; in CP437 it is a
    // no-break space, which looks exactly like a space.
    std::string spaced(bytes);
    std::replace(spaced.begin(), spaced.end(), '\xff', ' ');
    writeRaw(spaced.data(), spaced.size());
  } else {
    writeRaw(bytes.data(), bytes.size());
  }
  return !gone();
}

bool Transport::writeRaw(const char* data, std::size_t length) {
  Clock::time_point stalled = Clock::now() + std::chrono::milliseconds(stallLimitMs_);
  while (length > 0) {
    if (gone() || checkSignal()) return false;
    if (msUntil(stalled) == 0) {
      lose("the line took no output for " + std::to_string(stallLimitMs_ / 1000) + " s");
      return false;
    }
    int wakeRead = term::hangupWakeFd();
    pollfd fds[2] = {{outFd_, POLLOUT, 0}, {wakeRead, POLLIN, 0}};
    int ready = ::poll(fds, wakeRead >= 0 ? 2 : 1, msUntil(stalled));
    if (ready < 0 && errno != EINTR) {
      lose(std::string("poll: ") + std::strerror(errno));
      return false;
    }
    if (ready <= 0 || fds[0].revents == 0) continue;
    std::size_t chunk = std::min(length, kWriteChunk);
    ssize_t n = outIsSocket_ ? ::send(outFd_, data, chunk, MSG_DONTWAIT | MSG_NOSIGNAL)
                             : ::write(outFd_, data, chunk);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      lose(errno == EIO ? "the line hung up" : std::string("write error: ") + std::strerror(errno));
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
    if (n > 0) stalled = Clock::now() + std::chrono::milliseconds(stallLimitMs_);
  }
  return true;
}

void Transport::farewell(std::string_view bytes) {
  pollfd p{outFd_, POLLOUT, 0};
  if (bytes.empty() || ::poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) return;
  // Plain bytes of the terminal's state; no 0xFF among them for telnet to double.
  ssize_t ignored = outIsSocket_
                        ? ::send(outFd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                        : ::write(outFd_, bytes.data(), bytes.size());
  (void)ignored;
}

}  // namespace door
