// The sysop tool's run: the command line as read, the terminal's character
// set, the log of changes, and what every command that changes the wall does
// after it (its line in the log, the exports the settings file names
// refreshed). The commands themselves are in commands_*.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/export_targets.h"
#include "board/wall_entry.h"
#include "log/log_file.h"
#include "sysop/terminal_text.h"
#include "sysop/wall_access.h"
#include "templates/color_template.h"

// The name the tool was started by, for its messages.
extern const char* programName;

inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;
inline constexpr int kNotLogged = 3;  // the change is made, its line in the log is not

// "<program>: what" on standard error.
void fail(const std::string& what);

struct Options {
  std::string module;
  std::string log;
  std::optional<TerminalCharset> charset;
  std::optional<logs::LogCharset> logCharset;
  std::optional<std::string> format;
  std::optional<std::string> text;   // delete's check of the line's text
  std::optional<std::string> owner;  // init's owner of what it makes
  bool json = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> words;  // the command and its arguments
};

// Options may stand anywhere; "--" ends them. False, said on standard error,
// for an option that is unknown or lacks its value.
bool parseOptions(int argc, char** argv, Options& options);

// The user running the tool, as its log names them.
std::string whoAmI();

// "1 line", "3 lines", as the messages and the log count the wall's lines.
std::string linesCounted(std::size_t count);

class Tool {
 public:
  explicit Tool(const Options& options);

  const Options& options() const { return options_; }
  TerminalCharset charset() const { return charset_; }
  logs::HostLog& log() { return log_; }
  logs::LogCharset logCharset() const {
    return options_.logCharset.value_or(logs::logCharsetFromLocale());
  }

  // The wall as the file holds it; false, said, when it cannot be read.
  bool readWall(WallRead& wall);
  // The templates for painting; a missing template file paints in the
  // no-template colour, as the wall would.
  std::vector<templates::ColorTemplate> templatesForPainting();
  void write(const std::string& text);
  void logChange(const std::string& what);
  // A change's status: done, or done without its line in the log.
  int changed() const { return logFailed_ ? kNotLogged : kOk; }
  // "\"text\" by author", as the log and the messages quote a line.
  std::string quoted(const board::WallEntry& e);
  // After a change: every export the settings file names, rewritten from the
  // wall's entries. A failure is a warning and a line in log: the change
  // itself is made.
  void refreshAfterChange(const std::vector<board::WallEntry>& entries, logs::HostLog& log);
  // The export lines of the settings file; warnings for what is wrong there.
  std::vector<board::ExportTarget> exportTargets();

 private:
  const Options& options_;
  TerminalCharset charset_;
  logs::HostLog log_;
  bool logFailed_ = false;
};
