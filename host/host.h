// The host services the wall module is written against.
//
// The BBS host starts the module by calling its main with a HostContext: the
// caller's record, the node number, the system directory and the line speed,
// which the host owns for the whole call, and the host itself, which gives
// the module its terminal, its log and its pauses. The module calls the free
// functions below on that context and nothing else of a host, and hands the
// context down to whatever of it draws, logs or reads the caller. Which host
// stands behind a context is decided by whoever starts the module (the
// terminal host for a real caller, the virtual-screen host for tests); no
// state of a visit lives outside its context, so two visits never share one.
//
// Conventions every host keeps:
// - Positions are 1-based, column first, on an 80 x 25 screen. Text that runs
//   past column 80 goes on at column 1 of the next row; on row 25 it stops
//   before the last column, so nothing ever scrolls the fixed screens.
// - Texts are CP437 bytes. A byte 0x01-0x07 in the output of hostPrintf (in the
//   format or in substituted text alike) is not shown but switches to a host
//   colour (see host_colors.h). A tab in hostPrintf output moves on to the next
//   multiple-of-8 column, writing spaces. Every other byte below 0x20, and 0x7F,
//   is shown as its CP437 glyph: no byte of a text reaches a terminal as a
//   control character.
// - Every call returns only when its work is done; nothing runs in the
//   background. Results are not examined, except the key hostWaitKey returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// The caller's record as the host keeps it. Only three fields are the module's.
struct UserRecord {
  uint8_t reserved0[4];
  char name[36];  // byte 4: the caller's name, terminated
  uint8_t reserved1[56];
  uint16_t level;  // byte 96: access level
  uint8_t reserved2[510];
  uint32_t flags;  // byte 608: the module reads kUserFlagAnsi and sets kUserFlagInModule
  uint8_t reserved3[412];
};
static_assert(offsetof(UserRecord, name) == 4);
static_assert(offsetof(UserRecord, level) == 96);
static_assert(offsetof(UserRecord, flags) == 608);
static_assert(sizeof(UserRecord) == 1024);

inline constexpr uint32_t kUserFlagAnsi = 2;      // the caller's terminal speaks ANSI
inline constexpr uint32_t kUserFlagInModule = 8;  // set by the module when it starts

// Input modes of hostInput.
inline constexpr int kInputText = 0;    // printable characters
inline constexpr int kInputNumber = 3;  // digits only

// Thrown out of hostWaitKey and hostInput once the caller is gone: the line
// dropped, the input ended, the caller sat idle past the limit or ran out of
// time. The module then leaves as on Q (departure line, activity file removed)
// but shows no closing screen, since nobody is there to see it; what the
// caller was typing is dropped, so nothing half-entered is ever saved. The
// host has logged why.
struct HostCallerGone {};

// One host: the table of calls behind the free functions. Each method's
// contract is the one of the free function of the same name.
class Host {
 public:
  virtual ~Host() = default;
  // Writes formatted text (colour codes still in it) at the cursor.
  virtual void print(const char* text, std::size_t length) = 0;
  virtual void putString(const char* text) = 0;
  virtual void putChar(char c) = 0;
  virtual void setColor(uint8_t attribute) = 0;
  virtual void gotoXY(int16_t column, int16_t row) = 0;
  virtual void clearEol() = 0;
  virtual char waitKey(const char* keys) = 0;
  virtual void input(char* buffer, uint16_t limit, int mode) = 0;
  virtual void log(int level, const char* line) = 0;
  virtual void pause(int32_t milliseconds) = 0;
  // The host's part of hostExit: what it owes the caller and the sysop when
  // the module ends at once. Returns the status the module's run ends with,
  // which the program that started the module returns.
  virtual int exit() = 0;
  // A host that cannot tell keeps the default: the caller is there.
  virtual bool callerGone() { return false; }
};

// One visit as the host hands it to the module's main. The host owns what the
// references name, for the whole call.
struct HostContext {
  Host& host;
  UserRecord& user;
  int16_t node = 1;
  // The BBS's system directory, where the node's activity file goes.
  std::string systemPath;
  // The connection's speed in bits per second; the closing screen reads it.
  int32_t lineSpeed = 0;
};

// Thrown by hostExit out of the module to whoever called its main, which ends
// the module's run with status. The module never catches it: nothing of the
// module runs after hostExit.
struct HostExited {
  int status = 0;
};

// The module's main: the visit, then argv[0] and the module's own arguments.
using ModuleMain = void (*)(HostContext& context, int argc, char** argv);

// printf formatting, written at the cursor in the current colour, colour codes applied.
void hostPrintf(HostContext& context, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Written unformatted. "\f" clears the screen to black and homes the cursor;
// the current colour stays what it was.
void hostPutString(HostContext& context, const char* text);
// One character at the cursor in the current colour (no colour-code meaning);
// the cursor moves on.
void hostPutChar(HostContext& context, char c);
// The colour of what follows, until changed by another call or a colour code.
void hostSetColor(HostContext& context, uint8_t attribute);
// Places the cursor at column, row (from 1).
void hostGotoXY(HostContext& context, int16_t column, int16_t row);
// Clears the row from the cursor on, in the current colour's background. The
// cursor stays.
void hostClearEol(HostContext& context);
// Waits for a key of the set and returns the set's character. The lower-case
// form of a letter in the set counts as that letter. Cursor and function keys
// are swallowed whole. Throws HostCallerGone when the caller is gone.
char hostWaitKey(HostContext& context, const char* keys);
// Reads a line of at most limit characters into buffer (limit + 1 bytes),
// echoing what it accepts; Backspace (0x08 or 0x7F) takes back the last
// character; Enter ends it. Mode kInputText accepts printable CP437
// characters, kInputNumber digits only. Empty when nothing was typed. Throws
// HostCallerGone when the caller is gone.
void hostInput(HostContext& context, char* buffer, uint16_t limit, int mode);
// One line added to the host's log; level is always 0.
void hostLog(HostContext& context, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Returns after the pause; output written before it is on the terminal first.
void hostPause(HostContext& context, int32_t milliseconds);
// Ends the module at once; no code of the module runs after it (HostExited
// carries the host's status to whoever called the module's main).
[[noreturn]] void hostExit(HostContext& context);
// Whether the caller is gone (as hostWaitKey would find), asked without
// waiting, so that work between two keys can stop for a caller who hung up.
// Output written before it is on the terminal first, as with a pause; keys
// typed meanwhile wait for the next prompt.
bool hostCallerGone(HostContext& context);

}  // namespace host
