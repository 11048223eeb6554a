// The line to the caller: the bytes the caller types, the bytes the caller
// sees, and the news that the caller is gone.
//
// A door gets its caller either on standard input and output (a terminal, a
// pseudo-terminal or pipes; nothing here assumes a terminal) or as a telnet
// socket it inherited from the BBS. On the socket the telnet protocol is
// libtelnet's business: 0xFF in data doubled, option negotiation answered;
// subnegotiation is swallowed whole before libtelnet sees it. Either way a CR followed by LF
// or NUL counts as one Enter.
//
// The caller is gone after the end of input, a read or write error, or a
// hang-up signal (SIGHUP, SIGTERM: caught on the self-pipe of
// term/terminal_guard.h, so that a wait on the line wakes at once); from then
// on reads report it at once and writes are dropped. Every
// wait is a poll() with a timeout: nothing spins.
#pragma once

#include <string>
#include <string_view>

#include "door/line_filters.h"

struct telnet_t;
union telnet_event_t;

namespace door {

class Transport {
 public:
  // inFd and outFd are the caller's (the same socket for telnet); the
  // transport never closes them, the BBS owns them.
  Transport(int inFd, int outFd, bool telnet);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // Telnet: offers to echo and to suppress go-ahead (WILL ECHO, WILL SGA), so
  // that the caller's client sends every key as it is typed and shows only
  // what the door echoes.
  void begin();

  enum class Read { kData, kTimeout, kGone };
  // Waits up to timeoutMs (-1: without limit) for the caller to type, and
  // appends what was typed to `into`. Protocol bytes alone are no typing.
  Read read(std::string& into, int timeoutMs);
  // Writes all of bytes; false (and nothing written) once the caller is gone.
  // On the door's own telnet socket 0xFF is doubled; on standard output,
  // where a board may pass the bytes on to a telnet caller as they are, it
  // goes out as a space (CP437's 0xFF is a no-break space).
  // A caller whose line takes nothing for the stall limit is gone too: a
  // client that stops reading must not hold the node for ever.
  bool write(std::string_view bytes);
  void setStallLimit(int milliseconds) { stallLimitMs_ = milliseconds; }

  // The last bytes of a visit (the terminal's clean state), also after the
  // caller is gone: written if the line takes them at once, never waited for.
  void farewell(std::string_view bytes);

  bool gone() const { return !goneReason_.empty(); }
  // Why, for the log: "end of input", "SIGHUP", "write error: ..." and the like.
  const std::string& goneReason() const { return goneReason_; }
  bool telnet() const { return telnet_ != nullptr; }
  int inFd() const { return inFd_; }
  int outFd() const { return outFd_; }

 private:
  static void onTelnetEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void lose(std::string reason);
  bool checkSignal();
  bool writeRaw(const char* data, std::size_t length);

  int inFd_;
  int outFd_;
  bool inIsSocket_;
  bool outIsSocket_;
  telnet_t* telnet_ = nullptr;
  EnterFold fold_;
  SubnegotiationFilter subnegotiations_;
  std::string* typed_ = nullptr;     // where telnet data goes during read()
  std::string* outgoing_ = nullptr;  // where telnet's bytes gather in write() and read()
  std::string goneReason_;
  int stallLimitMs_ = 5 * 60 * 1000;
};

}  // namespace door
