// A host call as a recording keeps it: as much of it as a replay needs. A
// recorded visit is a list of them, in order, to be replayed on any host or
// encoder.
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct HostCall {
  enum class Kind {
    kPrint,      // text: hostPrintf's formatted output
    kPutString,  // text
    kPutChar,    // a: the byte
    kSetColor,   // a: the attribute
    kGotoXY,     // a, b: column, row
    kClearEol,
    kWaitKey,  // the module waits for a key: the host hands its output over first
    kInput,    // text: the keys the line read, Enter included; a: limit; b: mode
    kPause,    // a: milliseconds; the host hands its output over first
  };
  Kind kind;
  std::string text;
  int a = 0;
  int b = 0;
};

// A recorded visit as a file: one call a line, "<kind> <a> <b> <text>", the
// text in hex since it may hold any byte. Tests keep visits of a module this
// way as data, to replay them without the module.
inline std::string writeHostCalls(const std::vector<HostCall>& calls) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const HostCall& call : calls) {
    out += std::to_string(static_cast<int>(call.kind)) + " " + std::to_string(call.a) + " " +
           std::to_string(call.b) + " ";
    for (char c : call.text) {
      auto byte = static_cast<unsigned char>(c);
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0x0F];
    }
    out += "\n";
  }
  return out;
}

// The calls of writeHostCalls's text; throws on a line it did not write.
inline std::vector<HostCall> readHostCalls(const std::string& text) {
  std::vector<HostCall> calls;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int kind = -1;
    HostCall call{HostCall::Kind::kPrint, {}};
    std::string hex;
    if (!(fields >> kind >> call.a >> call.b) || kind < 0 ||
        kind > static_cast<int>(HostCall::Kind::kPause)) {
      throw std::runtime_error("not a recorded host call: " + line);
    }
    fields >> hex;
    if (hex.size() % 2 != 0) throw std::runtime_error("odd text in a recorded host call: " + line);
    call.kind = static_cast<HostCall::Kind>(kind);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      call.text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    calls.push_back(std::move(call));
  }
  return calls;
}
