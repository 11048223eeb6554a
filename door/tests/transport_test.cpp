#include "door/transport.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "term/terminal_guard.h"

namespace door {

namespace {

// The peer's end is a socket: recv and send, which Windows has for sockets
// where read and write are its C runtime's files only.
// Bytes that came in on fd within a short while.
std::string drain(int fd) {
  std::string in;
  char buffer[512];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 200) == 1) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    in.append(buffer, static_cast<std::size_t>(n));
  }
  return in;
}

void sendAll(int fd, const std::string& bytes) {
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
}

void closeSocket(int fd) {
#ifdef _WIN32
  ::closesocket(static_cast<SOCKET>(fd));
#else
  ::close(fd);
#endif
}

class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    guard_.emplace(hangupGuard());
  }
  void TearDown() override {
    guard_.reset();
    for (int fd : fds_) {
      if (fd >= 0) closeSocket(fd);
    }
  }
  int door() const { return fds_[0]; }
  int peer() const { return fds_[1]; }
  void closePeer() {
    closeSocket(fds_[1]);
    fds_[1] = -1;
  }
  // Reads until the caller typed `count` bytes or the line says otherwise.
  static Transport::Read readTyped(Transport& line, std::string& typed, std::size_t count) {
    Transport::Read read = Transport::Read::kData;
    while (typed.size() < count && read != Transport::Read::kGone) {
      read = line.read(typed, 2000);
      if (read == Transport::Read::kTimeout) break;
    }
    return read;
  }

  // The process's hang-up signals on the self-pipe, as a door visit has them;
  // no terminal.
  static term::GuardOptions hangupGuard() {
    term::GuardOptions options;
    options.inFd = -1;
    options.outFd = -1;
    options.hangups = {SIGHUP, SIGTERM};
    return options;
  }

  std::optional<term::TerminalGuard> guard_;
  int fds_[2] = {-1, -1};
};

TEST_F(TransportTest, TelnetOffersEchoAndSgaAndSwallowsTheProtocol) {
  Transport line(door(), door(), true);
  line.begin();
  EXPECT_EQ(drain(peer()), "\xff\xfb\x01\xff\xfb\x03");  // IAC WILL ECHO, IAC WILL SGA

  // The client agrees, asks for a terminal type nobody offered, sends its
  // window size in the middle of the typing, a doubled 0xFF, and Enter as
  // CR NUL and as CR LF.
  const char kClient[] =
      "\xff\xfd\x01\xff\xfd\x03"
      "ab\xff\xfd\x18"
      "c\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"
      "d\xff\xff"
      "e\r\0f\r\n";
  sendAll(peer(), std::string(kClient, sizeof kClient - 1));
  std::string typed;
  EXPECT_EQ(readTyped(line, typed, 9), Transport::Read::kData);
  EXPECT_EQ(typed,
            "abcd\xff"
            "e\rf\r");
  EXPECT_EQ(drain(peer()), "\xff\xfc\x18");  // IAC WONT TTYPE: refused, nothing else said

  ASSERT_TRUE(line.write("x\xffy"));
  EXPECT_EQ(drain(peer()), "x\xff\xffy");
}

TEST_F(TransportTest, ProtocolBytesAloneAreNoTyping) {
  Transport line(door(), door(), true);
  // IAC NOP, IAC WILL NAWS, a COMPRESS2 subnegotiation.
  sendAll(peer(), "\xff\xf1\xff\xfb\x1f\xff\xfa\x56\xff\xf0");
  std::string typed;
  EXPECT_EQ(line.read(typed, 100), Transport::Read::kTimeout);
  EXPECT_EQ(typed, "");
}

// Compression of the peer's input that nobody agreed to (IAC SB COMPRESS2
// IAC SE, then a zlib stream of "hello") has no effect: what follows is read
// as the bytes that came, never inflated, and no more bytes are typing than
// arrived. Nor does any other subnegotiation, split between reads or broken
// off by a command, reach the typing.
TEST_F(TransportTest, NoSubnegotiationHasAnEffectAndNothingIsInflated) {
  Transport line(door(), door(), true);
  const std::string zlibHello("\x78\x9c\xcb\x48\xcd\xc9\xc9\x07\x00\x06\x2c\x02\x15", 13);
  const std::string sent = "ab\xff\xfa\x56\xff\xf0" + zlibHello;
  sendAll(peer(), sent);
  std::string typed;
  EXPECT_EQ(readTyped(line, typed, 2 + zlibHello.size()), Transport::Read::kData);
  EXPECT_EQ(typed, "ab" + zlibHello);
  EXPECT_EQ(line.read(typed, 100), Transport::Read::kTimeout);
  EXPECT_LE(typed.size(), sent.size());
  EXPECT_FALSE(line.gone());

  // A window size split over two reads; a subnegotiation that an IAC WILL
  // breaks off (which libtelnet then answers), with its 0xFF doubled.
  std::string more;
  sendAll(peer(), std::string("c\xff\xfa\x1f\x00\x50", 6));
  EXPECT_EQ(readTyped(line, more, 1), Transport::Read::kData);
  sendAll(peer(), std::string("\x00\x19\xff\xf0"
                              "d\xff\xfa\x56\xff\xff\xff\xfb\x56"
                              "e",
                              14));
  EXPECT_EQ(readTyped(line, more, 3), Transport::Read::kData);
  EXPECT_EQ(more, "cde");
  EXPECT_EQ(drain(peer()), "\xff\xfe\x56");  // IAC DONT COMPRESS2
}

// 0xFF is doubled on the door's own telnet line and a space on every other,
// where a board may pass it on as a lone IAC.
TEST_F(TransportTest, A0xFFIsDoubledOnTelnetAndASpaceElsewhere) {
  for (bool telnet : {true, false}) {
    Transport line(door(), door(), telnet);
    ASSERT_TRUE(
        line.write("\x1b[1ma\xff\xff"
                   "b"));
    EXPECT_EQ(drain(peer()), telnet ? "\x1b[1ma\xff\xff\xff\xff"
                                      "b"
                                    : "\x1b[1ma  b");
  }
}

TEST_F(TransportTest, TheCallerIsGoneAtTheEndOfInputOrAFailedWrite) {
  {
    Transport line(door(), door(), true);
    closePeer();
    std::string typed;
    EXPECT_EQ(line.read(typed, -1), Transport::Read::kGone);
    EXPECT_EQ(line.goneReason(), "the connection was closed");
    EXPECT_FALSE(line.write("x"));
    EXPECT_EQ(line.read(typed, -1), Transport::Read::kGone) << "and stays gone";
  }
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  {
    Transport line(pipeFds[0], pipeFds[1], false);
    ::close(pipeFds[1]);
    std::string typed;
    EXPECT_EQ(line.read(typed, -1), Transport::Read::kGone);
    EXPECT_EQ(line.goneReason(), "end of input");
  }
  ASSERT_EQ(::pipe(pipeFds), 0);
  {
    Transport line(pipeFds[0], pipeFds[1], false);
    ::close(pipeFds[0]);
    EXPECT_FALSE(line.write("nobody reads this"));
    EXPECT_EQ(line.goneReason(), "write error: Broken pipe");
  }
  ::close(pipeFds[1]);
}

TEST_F(TransportTest, SighupAndSigtermWakeAWaitWithoutLimit) {
  for (int signo : {SIGHUP, SIGTERM}) {
    guard_.reset();
    guard_.emplace(hangupGuard());
    Transport line(door(), door(), false);
    std::thread sender([signo] {
      ::usleep(50 * 1000);
      ::kill(::getpid(), signo);
    });
    std::string typed;
    EXPECT_EQ(line.read(typed, -1), Transport::Read::kGone);
    sender.join();
    EXPECT_EQ(line.goneReason(), signo == SIGHUP ? "SIGHUP" : "SIGTERM");
    EXPECT_EQ(term::hangupSignal(), signo);
    EXPECT_FALSE(line.write("dropped"));
  }
  EXPECT_EQ(drain(peer()), "");
}

}  // namespace

}  // namespace door
