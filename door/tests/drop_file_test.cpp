/*
 * Checks the drop file parser on texts built in memory, without touching the disk. Each layout has
 * one valid sample, and the cases derive from it by replacing single lines or cutting it short, so
 * a result can be traced to the line that was changed. Good cases compare the fields of the parsed
 * session, bad ones the exact error text. Further tests cover the telnet handle that outlives a
 * failed parse and the choice of layout from a file name.
 */
#include "door/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace door {

namespace {

// Ends every line with the given mark, the last one included, so the same sample can be tried with
// CR LF and with a bare LF.
std::string joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}

// DOOR32.SYS as a BBS writes it for a telnet caller.
const std::vector<std::string> kDoor32 = {
    "2", "7", "115200", "Synchronet 3.19c", "42", "Jane Doe", "Zapper", "90", "54", "1", "3"};

// DOOR.SYS, 52 lines, for a caller on COM1.
std::vector<std::string> doorSys() {
  return {"COM1:",
          "38400",
          "8",
          "2",
          "38400",
          "Y",
          "Y",
          "Y",
          "Y",
          "John Smith",
          "Springfield",
          "555 123-4567",
          "555 123-4567",
          "SECRET",
          "110",
          "17",
          "12/20/26",
          "7560",
          "126",
          "GR",
          "24",
          "N",
          "1,2,3",
          "1",
          "12/31/99",
          "17",
          "Z",
          "0",
          "0",
          "0",
          "999999",
          "01/01/70",
          "/bbs/main",
          "/bbs/gen",
          "The Sysop",
          "Smitty",
          "00:05",
          "Y",
          "N",
          "Y",
          "7",
          "0",
          "12/20/26",
          "14:32",
          "07:30",
          "9999",
          "0",
          "0",
          "0",
          "A comment",
          "3",
          "12"};
}

// DORINFO1.DEF, 13 lines.
const std::vector<std::string> kDorinfo = {"Sample Test BBS",
                                           "THE",
                                           "SYSOP",
                                           "COM1",
                                           "57600 BAUD,N,8,1",
                                           "0",
                                           "JOHN",
                                           "SMITH",
                                           "Town",
                                           "1",
                                           "100",
                                           "45",
                                           "-1"};

// Counts lines from 1, as the error messages do, so the line given here is the one a message
// names. It must lie within the list, since nothing checks it. The list is taken by value, which
// leaves the shared samples untouched and lets calls be nested.
std::vector<std::string> with(std::vector<std::string> lines, std::size_t line,
                              const std::string& text) {
  lines[line - 1] = text;
  return lines;
}

// Meant for shortening: a count above the size would add empty lines instead.
std::vector<std::string> firstLines(std::vector<std::string> lines, std::size_t count) {
  lines.resize(count);
  return lines;
}

// What one text must parse to. The path matters for DORINFO files, whose node comes from the name;
// the other layouts carry the node in the text, so several cases leave it empty.
struct GoodCase {
  const char* name;
  DropFileKind kind;
  std::string text;
  std::string path;
  int commType;
  // -1 when there is no handle, either because DOOR32.SYS says so itself or because the layout has
  // no such line.
  int commHandle;
  int32_t baud;
  std::string realName;
  // Empty when the layout or its short form has no alias; the parser does not fill in the real
  // name here.
  std::string alias;
  uint16_t level;
  int32_t minutes;
  bool ansi;
  int node;  // -1: none
};

// Numbers too large for their field are brought to its maximum rather than wrapped: a level of
// 65536 would turn into 0 in 16 bits but must give 65535, and 123456789012 minutes give
// 2147483647. Blanks after a name are dropped, a final Ctrl-Z does no harm, and an empty last name
// leaves "JOHN" without a trailing space. The letter in DORINFOA.DEF stands for node 10.
TEST(DropFileTest, ReadsTheCallersSessionFromEachLayout) {
  const GoodCase cases[] = {
      {"DOOR32.SYS, telnet, CR LF", DropFileKind::kDoor32, joined(kDoor32, "\r\n"), "DOOR32.SYS", 2,
       7, 115200, "Jane Doe", "Zapper", 90, 54, true, 3},
      {"DOOR32.SYS, LF, trailing blanks, no handle, Avatar", DropFileKind::kDoor32,
       joined(with(with(with(kDoor32, 2, "-1"), 6, "Jane Doe   \t"), 10, "2"), "\n"), "", 2, -1,
       115200, "Jane Doe", "Zapper", 90, 54, true, 3},
      {"DOOR32.SYS, huge numbers brought into range, ASCII, local", DropFileKind::kDoor32,
       joined(with(with(with(with(with(kDoor32, 1, "0"), 3, "99999999999999999999999"), 8,
                             "4294967296"),
                        9, "123456789012"),
                   10, "0"),
              "\r\n"),
       "", 0, 7, 2147483647, "Jane Doe", "Zapper", 65535, 2147483647, false, 3},
      {"DOOR32.SYS, level just above 65535, RIP", DropFileKind::kDoor32,
       joined(with(with(kDoor32, 8, "65536"), 10, "3"), "\r\n"), "", 2, 7, 115200, "Jane Doe",
       "Zapper", 65535, 54, true, 3},
      {"DOOR.SYS, 52 lines, CR LF and a Ctrl-Z", DropFileKind::kDoorSys,
       joined(doorSys(), "\r\n") + "\x1a", "DOOR.SYS", 1, -1, 38400, "John Smith", "Smitty", 110,
       126, true, 2},
      {"DOOR.SYS, 31-line short form, local, no graphics", DropFileKind::kDoorSys,
       joined(with(with(firstLines(doorSys(), 31), 1, "COM0:"), 20, "NG"), "\n"), "", 0, -1, 38400,
       "John Smith", "", 110, 126, false, 2},
      {"DOOR.SYS, a 7E caller, port without colon", DropFileKind::kDoorSys,
       joined(with(with(doorSys(), 1, "COM2"), 20, "7E"), "\r\n"), "", 1, -1, 38400, "John Smith",
       "Smitty", 110, 126, false, 2},
      {"DORINFO1.DEF, CR LF", DropFileKind::kDorinfo, joined(kDorinfo, "\r\n"),
       "/bbs/node1/DORINFO1.DEF", 1, -1, 57600, "JOHN SMITH", "", 100, 45, true, 1},
      {"dorinfo3.def, local, TTY, no last name", DropFileKind::kDorinfo,
       joined(with(with(with(with(kDorinfo, 4, "COM0"), 5, "0 BAUD,N,8,1"), 10, "0"), 8, ""), "\n"),
       "node3/dorinfo3.def", 0, -1, 0, "JOHN", "", 100, 45, false, 3},
      {"DORINFOA.DEF, Avatar", DropFileKind::kDorinfo, joined(with(kDorinfo, 10, "2"), "\n"),
       "DORINFOA.DEF", 1, -1, 57600, "JOHN SMITH", "", 100, 45, true, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DropFileParse parse = parseDropFile(c.kind, c.text, c.path);
    // Stops the test when there is no session, because the next line dereferences it.
    ASSERT_TRUE(parse.session) << parse.error;
    const DropSession& s = *parse.session;
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.commType, c.commType);
    EXPECT_EQ(s.commHandle, c.commHandle);
    EXPECT_EQ(s.baud, c.baud);
    EXPECT_EQ(s.realName, c.realName);
    EXPECT_EQ(s.alias, c.alias);
    EXPECT_EQ(s.level, c.level);
    EXPECT_EQ(s.minutesLeft, c.minutes);
    EXPECT_EQ(s.ansi, c.ansi);
    EXPECT_EQ(s.node ? *s.node : -1, c.node);
  }
}

// The whole error text is compared, so a change of wording in the parser has to be made here too.
struct BadCase {
  DropFileKind kind;
  std::string text;
  std::string error;
};

// Too few lines are reported before any line is looked at, which is why the binary garbage is just
// "1 line". Surplus lines pass: the 52 lines of a DOOR.SYS read as DOOR32.SYS fail only at the
// comm type. Unlike a level, a node that is too large is refused and not brought into range.
TEST(DropFileTest, NamesTheLineThatIsWrong) {
  // Control bytes and bytes above 127 must come out as '?', one for one, so that a damaged file
  // cannot send escape sequences to whoever reads the message. Texts with NULs are built with an
  // explicit length, since a plain literal would end at the first one: "JSmith", a CR and two NULs
  // make 9.
  const BadCase cases[] = {
      {DropFileKind::kDoor32, "", "it has 0 lines, a DOOR32.SYS has 11"},
      {DropFileKind::kDoor32, joined(firstLines(kDoor32, 8), "\r\n"),
       "it has 8 lines, a DOOR32.SYS has 11"},
      {DropFileKind::kDoor32, joined(with(kDoor32, 8, "abc"), "\r\n"),
       "line 8, the security level, is not a number: 'abc'"},
      {DropFileKind::kDoor32, joined(with(kDoor32, 8, "-5"), "\n"),
       "line 8, the security level, is not a number: '-5'"},
      {DropFileKind::kDoor32, joined(with(kDoor32, 1, "7"), "\n"),
       "line 1, the comm type, is not 0 to 2: '7'"},
      {DropFileKind::kDoor32, joined(with(kDoor32, 2, "sock"), "\n"),
       "line 2, the comm handle, is not a number: 'sock'"},
      {DropFileKind::kDoor32, joined(with(kDoor32, 10, "ANSI"), "\n"),
       "line 10, the emulation, is not a number: 'ANSI'"},
      {DropFileKind::kDoor32, joined(with(kDoor32, 10, "5"), "\n"),
       "line 10, the emulation, is not 0 to 4: '5'"},
      {DropFileKind::kDoor32, joined(with(kDoor32, 11, "99999999999999999999"), "\n"),
       "line 11, the node number, is not 0 to 32767: '99999999999999999999'"},
      {DropFileKind::kDoor32, joined(with(kDoor32, 9, "\x1b[2J"), "\n"),
       "line 9, the minutes left, is not a number: '?[2J'"},
      {DropFileKind::kDoor32,
       joined(with(kDoor32, 10,
                   "\x9b"
                   "1m\xc4"),
              "\n"),
       "line 10, the emulation, is not a number: '?1m?'"},
      {DropFileKind::kDoor32, joined(with(with(kDoor32, 6, ""), 7, ""), "\n"),
       "it names no caller"},
      // A damaged line: a lone CR and NULs inside a name.
      {DropFileKind::kDoor32, joined(with(kDoor32, 7, std::string("JSmith\r\0\0", 9)), "\r\n"),
       std::string("line 7, the alias, holds a control character: 'JSmith") + std::string(3, '?') +
           "'"},
      {DropFileKind::kDorinfo, joined(with(kDorinfo, 8, "JO\x1b[2JNES"), "\n"),
       "line 8, the last name, holds a control character: 'JO?[2JNES'"},
      // A DOOR.SYS under the name DOOR32.SYS.
      {DropFileKind::kDoor32, joined(doorSys(), "\r\n"),
       "line 1, the comm type, is not a number: 'COM1:'"},
      {DropFileKind::kDoorSys, joined(firstLines(doorSys(), 30), "\r\n"),
       "it has 30 lines, a DOOR.SYS has 52 (or 31)"},
      {DropFileKind::kDoorSys, joined(with(doorSys(), 1, "TELNET"), "\r\n"),
       "line 1, the COM port, is not COMn: 'TELNET'"},
      {DropFileKind::kDoorSys, joined(with(doorSys(), 20, "RIP"), "\r\n"),
       "line 20, the graphics mode, is not GR, NG or 7E: 'RIP'"},
      {DropFileKind::kDoorSys, joined(with(doorSys(), 15, "1.5"), "\r\n"),
       "line 15, the security level, is not a number: '1.5'"},
      {DropFileKind::kDorinfo, joined(firstLines(kDorinfo, 12), "\r\n"),
       "it has 12 lines, a DORINFOn.DEF has 13"},
      {DropFileKind::kDorinfo, joined(with(kDorinfo, 5, "FAST BAUD"), "\r\n"),
       "line 5, the baud rate, is not '<baud> BAUD,N,8,1': 'FAST BAUD'"},
      {DropFileKind::kDorinfo, joined(with(kDorinfo, 10, "3"), "\r\n"),
       "line 10, the graphics mode, is not 0 to 2: '3'"},
      // Binary garbage: the bytes of a record file.
      {DropFileKind::kDorinfo, std::string("hello\0\0\0\x01\x02\xff", 11) + std::string(101, '\0'),
       "it has 1 line, a DORINFOn.DEF has 13"},
  };
  for (const auto& c : cases) {
    DropFileParse parse = parseDropFile(c.kind, c.text);
    // Reports the expected error on failure, because these cases have no name of their own.
    EXPECT_FALSE(parse.session) << c.error;
    EXPECT_EQ(parse.error, c.error);
  }
}

TEST(DropFileTest, ATelnetLineIsKnownEvenWhenALaterLineIsWrong) {
  DropFileParse parse = parseDropFile(DropFileKind::kDoor32, joined(with(kDoor32, 8, "x"), "\n"));
  ASSERT_FALSE(parse.session);
  // An empty optional never equals 7, so this checks both that a handle is there and its value.
  EXPECT_EQ(parse.telnetHandle, 7);
  EXPECT_FALSE(
      parseDropFile(DropFileKind::kDoor32, joined(with(kDoor32, 1, "0"), "\n")).telnetHandle);
}

// Only the last part of the path counts, it must match to the end, and case is ignored. So a file
// inside a directory called DOOR32.SYS is not recognized, nor is a name with ".bak" added, nor a
// DORINFO without its node character.
TEST(DropFileTest, KnowsTheLayoutByTheFileName) {
  struct {
    const char* path;
    // nullopt is the answer for a name that fits no layout; two empty optionals compare equal, so
    // these rows need no separate check.
    std::optional<DropFileKind> kind;
  } cases[] = {
      {"DOOR32.SYS", DropFileKind::kDoor32},
      {"/sbbs/node1/door32.sys", DropFileKind::kDoor32},
      {"DOOR.SYS", DropFileKind::kDoorSys},
      {"/mystic/temp2/Door.Sys", DropFileKind::kDoorSys},
      {"DORINFO1.DEF", DropFileKind::kDorinfo},
      {"dorinfoa.def", DropFileKind::kDorinfo},
      {"DORINFO.DEF", std::nullopt},
      {"DOOR32.SYS.bak", std::nullopt},
      {"/bbs/DOOR32.SYS/CHAIN.TXT", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(dropFileKindOf(c.path), c.kind) << c.path;
}

}  // namespace

}  // namespace door
