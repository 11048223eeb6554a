// The telnet line: whatever a peer sends, negotiation and subnegotiation
// included, is read as typing; whatever the door writes reaches the peer as
// telnet data. Properties: the typing never holds more bytes than have
// arrived, at every read (nothing inflated: a peer may ask for compression of
// its input, IAC SB COMPRESS2 IAC SE, but nobody agreed to it), nor more
// Enters than the peer sent, and plain text with CR LF line ends arrives as the text
// with one CR for each line end; data the door writes arrives with every 0xFF
// doubled and nothing else changed; the end of the peer's input is news of a
// caller gone.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "door/transport.h"
#include "fuzz/fuzz_check.h"

namespace {

std::string drain(int fd) {
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string doubledIacs(const std::string& data) {
  std::string out;
  for (char c : data) {
    out += c;
    if (c == '\xff') out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
  {
    door::Transport line(pair[0], pair[0], true);
    line.begin();
    drain(pair[1]);

    // The door's output: the input bytes themselves, as if they were a screen.
    std::string screen(reinterpret_cast<const char*>(data), size > 512 ? 512 : size);
    FUZZ_REQUIRE(line.write(screen), "a write to a live peer");
    std::string sent = drain(pair[1]);
    std::string expected = doubledIacs(screen);
    FUZZ_REQUIRE(sent == expected, "sent %zu bytes for %zu", sent.size(), expected.size());

    // The peer's typing: the bytes, then the end of its input.
    std::size_t at = 0;
    while (at < size) {
      ssize_t n = send(pair[1], data + at, size - at, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    shutdown(pair[1], SHUT_WR);
    std::string typed;
    for (int reads = 0; reads < 10000; ++reads) {
      door::Transport::Read r = line.read(typed, 100);
      FUZZ_REQUIRE(typed.size() <= at, "typed %zu of %zu arrived", typed.size(), at);
      drain(pair[1]);  // the door's answers to negotiation
      if (r == door::Transport::Read::kGone) break;
      FUZZ_REQUIRE(r != door::Transport::Read::kTimeout || at < size, "a wait on a closed line");
    }
    FUZZ_REQUIRE(line.gone(), "the end of input is a caller gone: %zu typed", typed.size());
    // Folding and protocol only ever take bytes away: no Enter is made up.
    FUZZ_REQUIRE(typed.size() <= size, "typed %zu of %zu", typed.size(), size);
    auto enters = [](const std::string& bytes) {
      return std::count(bytes.begin(), bytes.end(), '\r');
    };
    std::string sentBytes(reinterpret_cast<const char*>(data), size);
    FUZZ_REQUIRE(enters(typed) <= enters(sentBytes), "more Enters than CRs");
    // Every CR LF of the peer is one Enter: where the peer sent nothing but
    // plain text and CR LF line ends, the typing is that text with CRs alone.
    bool plain = sentBytes.find_first_of(std::string("\xff\0", 2)) == std::string::npos;
    if (plain) {
      std::string folded;
      for (std::size_t i = 0; i < sentBytes.size(); ++i) {
        folded += sentBytes[i];
        if (sentBytes[i] == '\r' && i + 1 < sentBytes.size() && sentBytes[i + 1] == '\n') ++i;
      }
      FUZZ_REQUIRE(typed == folded, "plain typing changed: %zu vs %zu", typed.size(),
                   folded.size());
    }
  }
  close(pair[0]);
  close(pair[1]);
  return 0;
}
