// The byte filters of the caller's line: pure functions of the bytes that came
// and of what an earlier read left open, so that a split between two reads
// changes nothing. They touch no file descriptor and know no socket; the
// transport (transport.h) feeds them what it read.
#pragma once

#include <string>
#include <string_view>

namespace door {

// Turns every CR LF and CR NUL into a lone CR, also when the pair is split
// between two reads.
class EnterFold {
 public:
  void feed(std::string_view in, std::string& out);

 private:
  bool afterCr_ = false;
};

// Takes every subnegotiation (IAC SB ... IAC SE) out of a telnet peer's
// bytes before libtelnet reads them, and passes everything else as it is, also
// when a command is split between two reads. The door agrees to no option
// that has one, so none has any effect; and libtelnet would act on one it
// never agreed to: IAC SB COMPRESS2 IAC SE makes it inflate all that follows,
// which turns a few bytes of a peer's into gigabytes of typing.
class SubnegotiationFilter {
 public:
  void feed(std::string_view in, std::string& out);

 private:
  enum class State { kData, kIac, kOption, kSubOption, kSub, kSubIac };
  State state_ = State::kData;
};

}  // namespace door
