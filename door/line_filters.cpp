#include "door/line_filters.h"

namespace door {

namespace {

// The telnet command bytes the filter reads (RFC 854, 855).
constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;

}  // namespace

void EnterFold::feed(std::string_view in, std::string& out) {
  for (char c : in) {
    bool follows = afterCr_ && (c == '\n' || c == '\0');
    afterCr_ = c == '\r';
    if (!follows) out += c;
  }
}

void SubnegotiationFilter::feed(std::string_view in, std::string& out) {
  // A command after IAC: passed on with its IAC, but IAC SB begins what is
  // taken out. WILL, WONT, DO and DONT take the option byte after them.
  auto command = [&](unsigned char c) {
    if (c == kSb) {
      state_ = State::kSubOption;
      return;
    }
    out += static_cast<char>(kIac);
    out += static_cast<char>(c);
    state_ = c >= kWill && c <= kDont ? State::kOption : State::kData;
  };
  for (char ch : in) {
    auto c = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kData:
        if (c == kIac) {
          state_ = State::kIac;  // held until the command shows
        } else {
          out += ch;
        }
        break;
      case State::kIac:
        command(c);  // IAC IAC (a data 0xFF) included
        break;
      case State::kOption:
        out += ch;
        state_ = State::kData;
        break;
      case State::kSubOption:
        state_ = State::kSub;
        break;
      case State::kSub:
        if (c == kIac) state_ = State::kSubIac;
        break;
      case State::kSubIac:
        // IAC SE ends it and IAC IAC is a 0xFF in it; any other command ends
        // it too and counts as the command it is, as libtelnet reads it.
        if (c == kSe) {
          state_ = State::kData;
        } else if (c == kIac) {
          state_ = State::kSub;
        } else {
          command(c);
        }
        break;
    }
  }
}

}  // namespace door
