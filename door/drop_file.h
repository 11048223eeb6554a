// The drop file: the page of facts a BBS writes about its caller before it
// starts a door, in one of the three layouts doors have read since the dial-up
// days (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF).
//
// Parsing is pure: the text of a file in, the caller's session or one line
// saying what is wrong out. Lines end in CR LF or LF, trailing blanks do not
// count, and a Ctrl-Z at the end (the DOS end-of-file mark) is dropped. Only
// the fields the door uses are read, and those strictly: a file that is not
// what its name says must be refused, not half-believed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace door {

enum class DropFileKind {
  kDoor32,   // DOOR32.SYS, 11 lines
  kDoorSys,  // DOOR.SYS, 52 lines (or the 31-line short form)
  kDorinfo,  // DORINFOn.DEF, 13 lines
};

// The kind a file name names (its last path component, in any case):
// DOOR32.SYS, DOOR.SYS or DORINFO<n>.DEF with n a digit or a letter.
std::optional<DropFileKind> dropFileKindOf(std::string_view path);
// "DOOR32.SYS", "DOOR.SYS" or "DORINFOn.DEF".
const char* dropFileKindName(DropFileKind kind);

// What the BBS said about the caller and the line.
struct DropSession {
  DropFileKind kind = DropFileKind::kDoor32;
  // DOOR32.SYS: 0 local, 1 serial, 2 telnet. The others: 0 local (COM0), 1 a port.
  int commType = 0;
  int commHandle = -1;  // DOOR32.SYS: the descriptor of the line; -1 elsewhere
  int32_t baud = 0;     // brought into 0..2^31-1
  std::string realName;
  std::string alias;   // empty where the layout has none
  uint16_t level = 0;  // above 65535 brought to 65535
  int32_t minutesLeft = 0;
  bool ansi = false;
  std::optional<int16_t> node;  // DORINFOn.DEF: from the name's n, when it is a digit or letter
};

struct DropFileParse {
  std::optional<DropSession> session;
  // Without a session: what is wrong, one line, naming the line of the file.
  std::string error;
  // DOOR32.SYS whose first two lines name a telnet socket, even when a later
  // line is wrong: the line on which to tell the caller so.
  std::optional<int> telnetHandle;
};

// Parses the text of a drop file of that kind. For DORINFOn.DEF, path gives
// the node (DORINFO3.DEF is node 3; DORINFOA.DEF node 10).
DropFileParse parseDropFile(DropFileKind kind, std::string_view text, std::string_view path = {});

}  // namespace door
