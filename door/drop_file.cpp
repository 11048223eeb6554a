/*
 * Turns the text of a drop file into a DropSession or a one-line error. parseDropFile cuts the
 * text into lines, wraps them in Fields and hands that to the parser of the layout. Fields keeps
 * the first error and its readers return nothing after it, so a parser can read its fields in a
 * row, ask ok() once and only then unwrap the values. Each parser has to check the line count
 * first, because Fields looks lines up without a bounds check.
 */
#include "door/drop_file.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <vector>

#include "files/file_io.h"
#include "term/decimal.h"

namespace door {

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  // The inner cast is needed because toupper is undefined for a negative char, which a byte above
  // 0x7F is where char is signed.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view baseName(std::string_view path) {
  std::size_t slash = path.find_last_of(files::kPathSeparators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The node a DORINFOn.DEF name gives: 1-9, then A-Z for 10-35.
std::optional<int16_t> dorinfoNode(std::string_view path) {
  std::string name = upper(baseName(path));
  // 7 letters, the node character and 4 for the extension make 12. Testing the size first keeps
  // name[7] in range.
  if (name.size() != 12 || name.compare(0, 7, "DORINFO") != 0 || name.compare(8, 4, ".DEF") != 0) {
    return std::nullopt;
  }
  char n = name[7];
  if (n >= '1' && n <= '9') return static_cast<int16_t>(n - '0');
  if (n >= 'A' && n <= 'Z') return static_cast<int16_t>(n - 'A' + 10);
  return std::nullopt;
}

// The file's lines, line ends and trailing blanks gone.
std::vector<std::string_view> splitLines(std::string_view text) {
  // This goes before the split, or the mark would stand as a line of its own after the last line
  // end.
  if (!text.empty() && text.back() == '\x1a') text.remove_suffix(1);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    // Blank lines are kept, since fields are found by line number: "A\r\n\r\nB" gives "A", "" and
    // "B". A line end at the very end adds no extra line. The views point into the caller's text
    // and must not outlive it.
    lines.push_back(line);
  }
  return lines;
}

std::string_view trimFront(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// An unsigned decimal number, however long; saturates at the given maximum.
std::optional<int64_t> readCount(std::string_view text, int64_t maximum) {
  // The maximum must not be negative, as it is cast to unsigned here; staying within int64_t, it
  // also makes the cast back lossless.
  std::optional<uint64_t> value = term::readDigits(trimFront(text), static_cast<uint64_t>(maximum));
  if (!value) return std::nullopt;
  return static_cast<int64_t>(*value);
}

// Reads the fields of one file, stopping at the first that is wrong.
class Fields {
 public:
  Fields(std::vector<std::string_view> lines, DropFileKind kind)
      : lines_(std::move(lines)), kind_(kind) {}

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::size_t count() const { return lines_.size(); }

  // Lines count from 1, as in the layouts and the error messages. The line must exist.
  std::string_view text(std::size_t line) const { return lines_[line - 1]; }

  // The line as a number; saturates at maximum.
  std::optional<int64_t> number(std::size_t line, const char* what, int64_t maximum) {
    if (!ok()) return std::nullopt;
    auto value = readCount(text(line), maximum);
    if (!value) fail(line, what, "is not a number");
    return value;
  }

  // A number that must lie in minimum..maximum, refused when it does not.
  std::optional<int64_t> numberIn(std::size_t line, const char* what, int64_t minimum,
                                  int64_t maximum) {
    // Read with a cap far above the ranges in use, so that a number too large is seen as such and
    // refused. With maximum as the cap, node 40000 would saturate to 32767 and pass.
    auto value = number(line, what, std::numeric_limits<int64_t>::max() / 16);
    if (value && (*value < minimum || *value > maximum)) {
      fail(line, what,
           ("is not " + std::to_string(minimum) + " to " + std::to_string(maximum)).c_str());
      return std::nullopt;
    }
    return value;
  }

  // A name: any text, but no control byte. A lone CR or a NUL inside a line is
  // a damaged file, and a name goes into the caller's record and the log.
  std::string name(std::size_t line, const char* what) {
    if (!ok()) return {};
    std::string_view field = text(line);
    for (char c : field) {
      auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        fail(line, what, "holds a control character");
        return {};
      }
    }
    return std::string(field);
  }

  // "COMn" or "COMn:": 0 for COM0 (local), 1 for any port.
  std::optional<int> comPort(std::size_t line) {
    if (!ok()) return std::nullopt;
    std::string port = upper(trimFront(text(line)));
    if (!port.empty() && port.back() == ':') port.pop_back();
    // Only zero or not zero matters in the end, so saturating at 255 loses nothing: "com3:"
    // becomes "COM3", reads 3 and gives 1. A bare "COM" is too short and is refused.
    auto n = port.size() > 3 && port.compare(0, 3, "COM") == 0
                 ? readCount(std::string_view(port).substr(3), 255)
                 : std::nullopt;
    if (!n) {
      fail(line, "the COM port", "is not COMn");
      return std::nullopt;
    }
    return *n == 0 ? 0 : 1;
  }

  void fail(std::size_t line, const char* what, const char* problem) {
    // The first error stays; later ones are often only its consequences.
    if (!ok()) return;
    // The line goes to a terminal: no control byte of it, C1 (0x9B is CSI) included.
    std::string shown(text(line).substr(0, 40));
    for (char& c : shown) {
      auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte >= 0x7F) c = '?';
    }
    error_ = "line " + std::to_string(line) + ", " + what + ", " + problem + ": '" + shown + "'";
  }

  void failCount(std::size_t needed, const char* alternative = nullptr) {
    // Quotes no line, unlike fail, because the one that is missing cannot be shown. A file of one
    // line gives "it has 1 line, a DOOR.SYS has 52 (or 31)".
    error_ = "it has " + std::to_string(lines_.size()) + (lines_.size() == 1 ? " line" : " lines") +
             ", a " + dropFileKindName(kind_) + " has " + std::to_string(needed) +
             (alternative != nullptr ? alternative : "");
  }

 private:
  std::vector<std::string_view> lines_;
  DropFileKind kind_;
  std::string error_;
};

constexpr int64_t kMaxBaud = std::numeric_limits<int32_t>::max();
// The largest uint16_t, so the later cast of a level cannot wrap.
constexpr int64_t kMaxLevel = 65535;
// Nobody has more minutes than fit a signed 32-bit count; sysops write 32767 or 1440.
constexpr int64_t kMaxMinutes = std::numeric_limits<int32_t>::max();

void parseDoor32(Fields& f, DropSession& s, DropFileParse& result) {
  if (f.count() < 11) return f.failCount(11);
  auto comm = f.numberIn(1, "the comm type", 0, 2);
  // Some BBSes write -1 for no handle (the line is on standard I/O then).
  bool noHandle = trimFront(f.text(2)) == "-1";
  auto handle = noHandle ? std::optional<int64_t>(-1)
                         : f.numberIn(2, "the comm handle", 0, std::numeric_limits<int>::max());
  // Done before the remaining lines are read, so that telnetHandle is set even when one of them is
  // wrong. Lines "2" and "5" give handle 5; with "2" and "-1" there is no socket and it stays
  // empty.
  if (comm && handle) {
    s.commType = static_cast<int>(*comm);
    s.commHandle = static_cast<int>(*handle);
    if (s.commType == 2 && s.commHandle >= 0) result.telnetHandle = s.commHandle;
  }
  auto baud = f.number(3, "the baud rate", kMaxBaud);
  s.realName = f.name(6, "the real name");
  s.alias = f.name(7, "the alias");
  auto level = f.number(8, "the security level", kMaxLevel);
  auto minutes = f.number(9, "the minutes left", kMaxMinutes);
  auto emulation = f.numberIn(10, "the emulation", 0, 4);
  auto node = f.numberIn(11, "the node number", 0, std::numeric_limits<int16_t>::max());
  // A reader returns nothing only together with an error, so past this check each optional holds a
  // value, and one within the range of the type it is cast to.
  if (!f.ok()) return;
  s.baud = static_cast<int32_t>(*baud);
  s.level = static_cast<uint16_t>(*level);
  s.minutesLeft = static_cast<int32_t>(*minutes);
  s.ansi = *emulation != 0;  // Avatar, RIP and MaxGfx terminals all speak ANSI
  s.node = static_cast<int16_t>(*node);
}

void parseDoorSys(Fields& f, DropSession& s) {
  // The short form is enough here; the message names the full length first.
  if (f.count() < 31) return f.failCount(52, " (or 31)");
  auto port = f.comPort(1);
  auto baud = f.number(2, "the baud rate", kMaxBaud);
  auto node = f.numberIn(4, "the node number", 0, std::numeric_limits<int16_t>::max());
  s.realName = f.name(10, "the full name");
  auto level = f.number(15, "the security level", kMaxLevel);
  auto minutes = f.number(19, "the minutes left", kMaxMinutes);
  // After an earlier error this is left empty, and the ok() test below keeps it from being judged.
  std::string graphics = f.ok() ? upper(trimFront(f.text(20))) : "";
  if (f.ok() && graphics != "GR" && graphics != "NG" && graphics != "7E") {
    f.fail(20, "the graphics mode", "is not GR, NG or 7E");
  }
  // The short form ends before the alias. A file of 31 to 35 lines leaves it empty, and the real
  // name alone must then name the caller.
  if (f.count() >= 36) s.alias = f.name(36, "the alias");
  if (!f.ok()) return;
  s.commType = *port;
  s.baud = static_cast<int32_t>(*baud);
  s.node = static_cast<int16_t>(*node);
  s.level = static_cast<uint16_t>(*level);
  s.minutesLeft = static_cast<int32_t>(*minutes);
  // NG and 7E both mean no ANSI here.
  s.ansi = graphics == "GR";
}

void parseDorinfo(Fields& f, DropSession& s, std::string_view path) {
  if (f.count() < 13) return f.failCount(13);
  auto port = f.comPort(4);
  // "<baud> BAUD,N,8,1": the number in front is what counts.
  std::optional<int64_t> baud;
  if (f.ok()) {
    // "38400 BAUD,N,8,1" has 5 leading digits, so only "38400" is passed on; the rest of the line
    // is not checked.
    std::string_view line = trimFront(f.text(5));
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    baud = readCount(line.substr(0, digits), kMaxBaud);
    if (!baud) f.fail(5, "the baud rate", "is not '<baud> BAUD,N,8,1'");
  }
  std::string first = f.name(7, "the first name");
  std::string last = f.name(8, "the last name");
  auto graphics = f.numberIn(10, "the graphics mode", 0, 2);
  auto level = f.number(11, "the security level", kMaxLevel);
  auto minutes = f.number(12, "the minutes left", kMaxMinutes);
  if (!f.ok()) return;
  s.commType = *port;
  s.baud = static_cast<int32_t>(*baud);
  s.realName = std::string(trimFront(first));
  // Without this test a caller with no last name would get a trailing space. With both names empty
  // realName stays empty, and parseDropFile refuses the file.
  if (!last.empty()) {
    s.realName += ' ';
    s.realName += trimFront(last);
  }
  s.ansi = *graphics != 0;  // Avatar terminals speak ANSI too
  s.level = static_cast<uint16_t>(*level);
  s.minutesLeft = static_cast<int32_t>(*minutes);
  // Stays empty when the path gives no node, as with the default empty path or DORINFO0.DEF; that
  // is no error.
  s.node = dorinfoNode(path);
}

}  // namespace

std::optional<DropFileKind> dropFileKindOf(std::string_view path) {
  std::string name = upper(baseName(path));
  if (name == "DOOR32.SYS") return DropFileKind::kDoor32;
  if (name == "DOOR.SYS") return DropFileKind::kDoorSys;
  // Wider than dorinfoNode: DORINFO0.DEF is accepted as this kind, though it yields no node.
  if (name.size() == 12 && name.compare(0, 7, "DORINFO") == 0 && name.compare(8, 4, ".DEF") == 0 &&
      std::isalnum(static_cast<unsigned char>(name[7]))) {
    return DropFileKind::kDorinfo;
  }
  return std::nullopt;
}

const char* dropFileKindName(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::kDoor32:
      return "DOOR32.SYS";
    case DropFileKind::kDoorSys:
      return "DOOR.SYS";
    case DropFileKind::kDorinfo:
      return "DORINFOn.DEF";
  }
  // Reached only by a value outside the enum, since each enumerator returns above.
  return "drop file";
}

DropFileParse parseDropFile(DropFileKind kind, std::string_view text, std::string_view path) {
  DropFileParse result;
  // Fields holds views into text, so text must live until the parser is done. The session takes
  // copies and does not depend on it afterwards.
  Fields fields(splitLines(text), kind);
  // Filled apart from the result and moved there only at the end, so a half-read session never
  // gets out.
  DropSession session;
  session.kind = kind;
  switch (kind) {
    case DropFileKind::kDoor32:
      parseDoor32(fields, session, result);
      break;
    case DropFileKind::kDoorSys:
      parseDoorSys(fields, session);
      break;
    case DropFileKind::kDorinfo:
      parseDorinfo(fields, session, path);
      break;
  }
  if (!fields.ok()) {
    // Only the session is withheld: telnetHandle may already be set in the result.
    result.error = fields.error();
    return result;
  }
  // One of the two names is enough. This comes after the field errors, which say more precisely
  // what is wrong.
  if (session.realName.empty() && session.alias.empty()) {
    result.error = "it names no caller";
    return result;
  }
  result.session = std::move(session);
  return result;
}

}  // namespace door
