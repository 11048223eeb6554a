// The process's terminal and the signals around it, for both programs.
//
// While a guard lives it owns the terminal: the mode the program found is
// kept, a raw mode is there for reading keys, and the found mode goes back on
// every way out, a fatal signal included (the guard's farewell bytes are
// written first, so that colours and the cursor come back too). Writes to a
// line nobody reads and past a file-size limit fail instead of killing the
// process (SIGPIPE and SIGXFSZ are ignored). Signals that mean the other end
// went away (hang-ups) do not end the process: they are caught on a
// process-wide self-pipe, so that a wait on the line wakes at once and the
// program ends the way leaving does.
//
// One guard at a time in a process; signal dispositions are process-wide.
#pragma once

#include <vector>

namespace term {

enum class RawMode {
  // Every byte as typed: no echo, no line editing, no signal keys, no output
  // processing.
  kKeys,
  // No echo, no line editing, no output processing; CR still arrives as LF
  // and the signal keys still work.
  kConsole,
};

struct GuardOptions {
  int inFd = 0;  // the terminal whose mode is kept; nothing is kept when it is no terminal
  int outFd = 1;
  RawMode raw = RawMode::kKeys;
  // Written to outFd on a fatal signal, before the mode goes back. Static
  // storage: the signal handler reads it.
  const char* farewell = "";
  // Signals that mean the other end is gone: caught on the hang-up pipe, the
  // process goes on. Every other signal that would end the process gives the
  // terminal back first, and one that whoever started the process ignored
  // stays ignored.
  std::vector<int> hangups;
  // SIGTSTP gives the terminal back while the process is stopped and takes it
  // again when it goes on.
  bool suspend = false;
};

class TerminalGuard {
 public:
  // Takes the terminal (its mode as found) and the signals; does not go raw.
  explicit TerminalGuard(const GuardOptions& options);
  ~TerminalGuard() { release(); }
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // inFd is a terminal whose mode is kept.
  bool isTerminal() const;
  // Raw mode, or the found mode again.
  void setRaw(bool raw);
  // The found mode, and every signal as it was. Runs once; later calls do nothing.
  void release();

 private:
  bool held_ = true;
};

// The hang-up signal that came since the last guard was taken, or 0.
int hangupSignal();
// Readable once a hang-up signal came; -1 until a guard made the pipe.
int hangupWakeFd();
// "SIGHUP", "SIGTERM", ...: a signal's name for a log.
const char* signalName(int signo);

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file or pipe the program opens later takes the place of its standard
// input, output or error.
void openClosedStandardDescriptors();

// Standard input and output carry bytes as they are. POSIX never changes
// them; Windows' C runtime would turn each LF written into CR LF and take a
// Ctrl-Z typed for the end of input, so the door and the editor, which write
// their own line ends and read every key, switch it off.
void standardStreamsAsBytes();

}  // namespace term
