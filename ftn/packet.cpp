#include "ftn/packet.h"

#include <cstdio>
#include <cstring>

#include "term/decimal.h"

namespace ftn {

namespace {

constexpr uint16_t kNoNet = 0xFFFF;     // origNet of a packet from a point (FSC-0048)
constexpr uint8_t kProductCode = 0xFE;  // no registered product code
constexpr std::size_t kDateTimeField = 20;
constexpr std::size_t kNameField = 36;
constexpr std::size_t kSubjectField = 72;
constexpr std::size_t kBodyLimit = 64 * 1024;
constexpr char kTearLine[] = "--- Murivex";
constexpr char kPid[] = "Murivex 1.0";
constexpr char kSubject[] = "Murivex wall";
constexpr char kOwnKludge[] = "MURIVEX: ";
// A later offer's first MSGID (NetLine::first).
constexpr char kFirstKludge[] = "MURIVEX-FIRST: ";
constexpr std::size_t kOriginLineLimit = 79;

void put16(std::vector<uint8_t>& out, std::size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void append16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void appendString(std::vector<uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

uint16_t get16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// A decimal number without sign or leading zeros, at most max.
std::optional<uint32_t> parseUnsigned(std::string_view text, uint32_t max) {
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  auto value = term::readDigits(text, uint64_t{max} + 1);
  if (!value || *value > max) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::string dateTimeField(uint32_t when) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t t = static_cast<std::time_t>(when);
  std::tm local{};
  ::localtime_r(&t, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", local.tm_mday,
                kMonths[local.tm_mon % 12], local.tm_year % 100, local.tm_hour, local.tm_min,
                local.tm_sec);
  return text;
}

// " * Origin: NAME (ADDRESS)", at most 79 characters, the name cut to fit.
// The address is the one that gave the line's MSGID: a reader takes a line
// only when the two agree.
std::string originLine(std::string name, const std::string& address) {
  std::string tail = " (" + address + ")";
  std::size_t room = kOriginLineLimit - std::strlen(" * Origin: ") - tail.size();
  if (name.size() > room) name.resize(room);
  return " * Origin: " + name + tail;
}

// Reads a NUL-terminated field of at most limit bytes with its NUL; false
// when no NUL comes in time (the packet's framing is lost then).
bool takeField(const uint8_t* data, std::size_t size, std::size_t& at, std::size_t limit,
               std::string& field) {
  std::size_t end = at;
  while (end < size && end - at < limit && data[end] != 0) ++end;
  if (end >= size || end - at >= limit) return false;
  field.assign(reinterpret_cast<const char*>(data + at), end - at);
  at = end + 1;
  return true;
}

// A kludge's or header field's bytes: printable, as wall text, any length.
bool isPrintableField(std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || byte == 0xFF) return false;
  }
  return true;
}

// "<address> <8 hex>" into line.msgid and line.from.
bool parseMsgid(std::string_view value, NetLine& line) {
  auto blank = value.find(' ');
  if (blank == std::string_view::npos) return false;
  auto address = parseFtnAddress(value.substr(0, blank));
  std::string_view serial = value.substr(blank + 1);
  if (!address || serial.size() != 8) return false;
  std::string hex;
  for (char c : serial) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    hex += c;
  }
  line.from = *address;
  line.msgid = formatFtnAddress(*address) + " " + hex;
  return true;
}

// "<time> <template>" into the line.
bool parseOwnKludge(std::string_view value, NetLine& line) {
  auto blank = value.find(' ');
  if (blank == std::string_view::npos) return false;
  auto when = parseUnsigned(value.substr(0, blank), 0xFFFFFFFFu);
  std::string_view index = value.substr(blank + 1);
  bool negative = !index.empty() && index[0] == '-';
  if (negative) index.remove_prefix(1);
  auto magnitude = parseUnsigned(index, negative ? 128 : 127);
  if (!when || !magnitude || (negative && *magnitude == 0)) return false;
  line.time = *when;
  line.templateIndex =
      static_cast<int8_t>(negative ? -static_cast<int>(*magnitude) : static_cast<int>(*magnitude));
  return true;
}

// The Origin line's address: " * Origin: NAME (ADDRESS)", a domain after
// the address ("@fidonet") left out.
std::optional<FtnAddress> originAddress(std::string_view origin) {
  if (origin.empty() || origin.back() != ')') return std::nullopt;
  auto open = origin.rfind(" (");
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view address = origin.substr(open + 2, origin.size() - open - 3);
  return parseFtnAddress(address.substr(0, address.find('@')));
}

// The Origin line's board name: " * Origin: NAME (ADDRESS)".
std::string originName(std::string_view origin) {
  std::string_view rest = origin.substr(std::strlen(" * Origin: "));
  if (!rest.empty() && rest.back() == ')') {
    auto open = rest.rfind(" (");
    if (open != std::string_view::npos) rest = rest.substr(0, open);
  }
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  return std::string(rest);
}

// A message body's lines, split at CR (an LF after a CR is dropped).
std::vector<std::string_view> bodyLines(std::string_view body) {
  std::vector<std::string_view> lines;
  while (!body.empty()) {
    auto end = body.find('\r');
    std::string_view one = body.substr(0, end);
    if (!one.empty() && one[0] == '\n') one.remove_prefix(1);
    lines.push_back(one);
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  return lines;
}

// Why a message is no wall line at all, so that it is passed over and the
// packet is sound: netmail, another echo, or a message without the wall's
// kludge (a person's post in the echo, from a mail reader). Empty when the
// message is in the area and says it is a wall line; it is then held to
// every rule of one, and one that breaks them is damaged or forged.
std::string notAWallLine(const std::vector<std::string_view>& lines, const std::string& area) {
  if (lines.empty() || lines[0].substr(0, 5) != "AREA:") return "netmail (no AREA line)";
  if (!equalsIgnoringCase(lines[0].substr(5), area)) return "another area";
  for (std::string_view one : lines) {
    if (one.substr(0, 1 + std::strlen(kOwnKludge)) == std::string("\x01") + kOwnKludge) return {};
  }
  return "no MURIVEX kludge (a person's post?)";
}

// One wall line's body: AREA line, kludges, exactly one text line, more
// kludges, tear line, Origin line, then only SEEN-BY and kludge lines.
// Empty when it is a wall line; else why not.
std::string readBody(const std::vector<std::string_view>& lines, NetLine& line) {
  std::size_t at = 1;  // after the AREA line
  bool haveMsgid = false, haveOwn = false;
  bool sawText = false, sawOrigin = false;
  std::optional<FtnAddress> firstFrom;
  std::optional<FtnAddress> origin;
  for (; at < lines.size(); ++at) {
    std::string_view one = lines[at];
    if (one.empty()) continue;
    if (one[0] == '\x01') {
      std::string_view kludge = one.substr(1);
      if (!isPrintableField(kludge)) return "control bytes in a kludge";
      if (kludge.substr(0, 7) == "MSGID: ") {
        if (haveMsgid || !parseMsgid(kludge.substr(7), line)) return "a bad MSGID";
        haveMsgid = true;
      } else if (kludge.substr(0, std::strlen(kFirstKludge)) == kFirstKludge) {
        NetLine first;
        if (!line.first.empty() || !parseMsgid(kludge.substr(std::strlen(kFirstKludge)), first)) {
          return "a bad MURIVEX-FIRST kludge";
        }
        line.first = first.msgid;
        firstFrom = first.from;
      } else if (kludge.substr(0, std::strlen(kOwnKludge)) == kOwnKludge) {
        if (haveOwn || !parseOwnKludge(kludge.substr(std::strlen(kOwnKludge)), line)) {
          return "a bad MURIVEX kludge";
        }
        haveOwn = true;
      } else if (kludge.substr(0, 6) == "CHRS: ") {
        std::string_view chrs = kludge.substr(6);
        if (!equalsIgnoringCase(chrs, "CP437 2") && !equalsIgnoringCase(chrs, "IBMPC 2")) {
          return "a character set other than CP437";
        }
      }
      continue;
    }
    if (sawOrigin) {
      if (one.substr(0, 8) != "SEEN-BY:") return "text after the Origin line";
      if (!isPrintableField(one)) return "control bytes in SEEN-BY";
      continue;
    }
    if (!sawText) {
      if (!isWallText(one, 70)) return "the text is not 1 to 70 printable characters";
      line.text = std::string(one);
      sawText = true;
      continue;
    }
    if (one == "---" || one.substr(0, 4) == "--- ") continue;
    if (one.substr(0, 11) == " * Origin: ") {
      std::string name = originName(one);
      if (isPrintableField(name) && name.size() <= kOriginLineLimit) line.boardName = name;
      origin = originAddress(one);
      sawOrigin = true;
      continue;
    }
    return "more than one line of text";
  }
  if (!sawText) return "no text";
  if (!haveMsgid) return "no MSGID";
  if (!haveOwn) return "no MURIVEX kludge (time and template)";
  // A wall signs its lines with its own address twice, in the MSGID and the
  // Origin line; a line whose two disagree claims another wall's MSGID.
  if (!origin) return "no address in its Origin line";
  if (*origin != line.from) {
    return "its MSGID's address " + formatFtnAddress(line.from) + " is not its Origin line's (" +
           formatFtnAddress(*origin) + ")";
  }
  // Only the wall that wrote a line offers it again.
  if (firstFrom && *firstFrom != line.from) {
    return "its first MSGID's address " + formatFtnAddress(*firstFrom) + " is not its MSGID's (" +
           formatFtnAddress(line.from) + ")";
  }
  if (line.first == line.msgid) line.first.clear();
  return {};
}

}  // namespace

bool isWallText(std::string_view text, std::size_t limit) {
  if (text.empty() || text.size() > limit) return false;
  // What a caller may type: no control byte, no DEL; every byte from 0x80 on
  // is a CP437 character (0xFF a non-breaking space).
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::vector<uint8_t> writePacket(const PacketEnds& ends, const std::string& area,
                                 const std::string& origin, const std::vector<NetLine>& lines,
                                 std::time_t now) {
  std::vector<uint8_t> out(kPacketHeaderSize, 0);
  std::tm local{};
  ::localtime_r(&now, &local);
  put16(out, 0, ends.from.node);
  put16(out, 2, ends.to.node);
  put16(out, 4, static_cast<uint16_t>(local.tm_year + 1900));
  put16(out, 6, static_cast<uint16_t>(local.tm_mon));
  put16(out, 8, static_cast<uint16_t>(local.tm_mday));
  put16(out, 10, static_cast<uint16_t>(local.tm_hour));
  put16(out, 12, static_cast<uint16_t>(local.tm_min));
  put16(out, 14, static_cast<uint16_t>(local.tm_sec));
  put16(out, 18, 2);
  put16(out, 20, ends.from.point != 0 ? kNoNet : ends.from.net);
  put16(out, 22, ends.to.net);
  out[24] = kProductCode;
  out[25] = 1;
  std::memcpy(&out[26], ends.password.data(), std::min<std::size_t>(ends.password.size(), 8));
  put16(out, 34, ends.from.zone);
  put16(out, 36, ends.to.zone);
  put16(out, 38, ends.from.point != 0 ? ends.from.net : 0);
  out[40] = 0x00;
  out[41] = 0x01;
  out[42] = 0;
  out[43] = 0;
  put16(out, 44, 0x0001);
  put16(out, 46, ends.from.zone);
  put16(out, 48, ends.to.zone);
  put16(out, 50, ends.from.point);
  put16(out, 52, ends.to.point);

  std::string name = origin.empty() ? std::string("Murivex wall") : origin;
  for (const NetLine& line : lines) {
    append16(out, 2);
    append16(out, ends.from.node);
    append16(out, ends.to.node);
    append16(out, ends.from.net);
    append16(out, ends.to.net);
    append16(out, 0);  // attributes
    append16(out, 0);  // cost
    appendString(out, dateTimeField(line.time));
    appendString(out, "All");
    appendString(out, line.author.substr(0, 35));
    appendString(out, kSubject);
    std::string body = "AREA:" + area + "\r";
    body += "\x01MSGID: " + line.msgid + "\r";
    if (!line.first.empty()) body += std::string("\x01") + kFirstKludge + line.first + "\r";
    body += std::string("\x01PID: ") + kPid + "\r";
    body +=
        "\x01"
        "CHRS: CP437 2\r";
    body += "\x01" + std::string(kOwnKludge) + std::to_string(line.time) + " " +
            std::to_string(static_cast<int>(line.templateIndex)) + "\r";
    body += line.text + "\r";
    body += std::string(kTearLine) + "\r";
    body += originLine(name, line.msgid.substr(0, line.msgid.find(' '))) + "\r";
    appendString(out, body);
  }
  append16(out, 0);
  return out;
}

PacketRead readPacket(const uint8_t* data, std::size_t size, const PacketEnds& expect,
                      const std::string& area) {
  PacketRead read;
  auto broken = [&read](PacketFault fault, std::string why) {
    read.fault = fault;
    read.error = std::move(why);
    read.lines.clear();
    read.refused.clear();
    read.skipped.clear();
    return read;
  };
  if (size > kPacketLimit) return broken(PacketFault::kBroken, "larger than 1 MiB");
  if (size < kPacketHeaderSize + 2) return broken(PacketFault::kBroken, "shorter than a packet");
  if (get16(data + 18) != 2) return broken(PacketFault::kBroken, "not a type-2 packet");
  uint16_t capability = get16(data + 44);
  uint16_t copy = static_cast<uint16_t>(data[40] << 8 | data[41]);
  if ((capability & 1) == 0 || capability != copy) {
    return broken(PacketFault::kBroken, "not a type-2+ packet");
  }
  FtnAddress from{get16(data + 46), get16(data + 20), get16(data + 0), get16(data + 50)};
  if (from.net == kNoNet) from.net = get16(data + 38);
  FtnAddress to{get16(data + 48), get16(data + 22), get16(data + 2), get16(data + 52)};
  if (to != expect.to || from != expect.from) {
    return broken(PacketFault::kElsewhere,
                  "from " + formatFtnAddress(from) + " to " + formatFtnAddress(to));
  }
  std::string password(reinterpret_cast<const char*>(data + 26), 8);
  password.resize(std::strlen(password.c_str()));
  if (!equalsIgnoringCase(password, expect.password)) {
    return broken(PacketFault::kPassword, "wrong password");
  }

  std::size_t at = kPacketHeaderSize;
  for (int number = 1;; ++number) {
    if (size - at < 2) return broken(PacketFault::kBroken, "not whole (no end mark)");
    uint16_t type = get16(data + at);
    if (type == 0) {
      at += 2;
      break;
    }
    if (type != 2)
      return broken(PacketFault::kBroken,
                    "message " + std::to_string(number) + " is not of type 2");
    if (size - at < 14) return broken(PacketFault::kBroken, "not whole");
    at += 14;
    std::string dateTime, toName, fromName, subject, body;
    if (!takeField(data, size, at, kDateTimeField, dateTime) ||
        !takeField(data, size, at, kNameField, toName) ||
        !takeField(data, size, at, kNameField, fromName) ||
        !takeField(data, size, at, kSubjectField, subject) ||
        !takeField(data, size, at, kBodyLimit, body)) {
      return broken(PacketFault::kBroken,
                    "message " + std::to_string(number) + ": a field past its size or not whole");
    }
    auto refuse = [&](const std::string& why) {
      read.refused.push_back("message " + std::to_string(number) + ": " + why);
    };
    std::vector<std::string_view> lines = bodyLines(body);
    if (std::string why = notAWallLine(lines, area); !why.empty()) {
      std::string by = isWallText(fromName, 35) ? " by " + fromName : std::string();
      read.skipped.push_back("message " + std::to_string(number) + by + " is no wall line (" + why +
                             "): skipped");
      continue;
    }
    if (!isPrintableField(dateTime) || !isPrintableField(toName) || !isPrintableField(subject)) {
      refuse("control bytes in its header");
      continue;
    }
    NetLine line;
    if (!isWallText(fromName, 35)) {
      refuse("the author is not 1 to 35 printable characters");
      continue;
    }
    line.author = fromName;
    std::string why = readBody(lines, line);
    if (!why.empty()) {
      refuse(why);
      continue;
    }
    read.lines.push_back(std::move(line));
  }
  if (at != size) return broken(PacketFault::kBroken, "bytes after the end mark");
  return read;
}

}  // namespace ftn
