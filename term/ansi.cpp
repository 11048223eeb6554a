#include "term/ansi.h"

#include <string_view>

namespace term {
namespace {

struct Look {
  int fg;  // ANSI 0-7
  int bg;  // ANSI 0-7
  bool bold;
  bool blink;
};

Look lookOf(uint8_t attribute) {
  return Look{kPcToAnsi[attribute & 7], kPcToAnsi[(attribute >> 4) & 7], (attribute & 0x08) != 0,
              (attribute & 0x80) != 0};
}

void addParam(std::string& params, std::string_view p) {
  if (!params.empty()) params += ';';
  params += p;
}

// The parameters that build `to` from the terminal's reset state.
std::string fromReset(const Look& to) {
  std::string params = "0";
  if (to.bold) addParam(params, "1");
  if (to.blink) addParam(params, "5");
  if (to.fg != 7) addParam(params, std::string{'3', static_cast<char>('0' + to.fg)});
  if (to.bg != 0) addParam(params, std::string{'4', static_cast<char>('0' + to.bg)});
  return params;
}

}  // namespace

void appendSgr(std::string& out, int from, uint8_t to) {
  if (from == to) return;
  Look want = lookOf(to);
  std::string params = fromReset(want);
  if (from >= 0) {
    Look have = lookOf(static_cast<uint8_t>(from));
    // Bold and blink can only be switched off by a reset; without that need a
    // sequence of only the fields that differ may be shorter.
    if ((!have.bold || want.bold) && (!have.blink || want.blink)) {
      std::string delta;
      if (want.bold && !have.bold) addParam(delta, "1");
      if (want.blink && !have.blink) addParam(delta, "5");
      if (want.fg != have.fg) addParam(delta, std::string{'3', static_cast<char>('0' + want.fg)});
      if (want.bg != have.bg) addParam(delta, std::string{'4', static_cast<char>('0' + want.bg)});
      if (delta.size() <= params.size()) params = delta;
    }
  }
  out += "\x1b[";
  out += params;
  out += 'm';
}

void appendCursorTo(std::string& out, int column, int row) {
  out += "\x1b[";
  if (row != 1 || column != 1) {
    out += std::to_string(row);
    if (column != 1) {
      out += ';';
      out += std::to_string(column);
    }
  }
  out += 'H';
}

}  // namespace term
