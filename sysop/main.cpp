// murivex: the sysop's shell tool for a Murivex wall. It works on the door's
// own files, named as the door names them (the module path), and changes the
// wall only as a caller's visit does: under the same lock, saved atomically,
// logged, and followed by a refresh of the files the settings file exports.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/moderation.h"
#include "board/settings_file.h"
#include "door/host_log.h"
#include "exports/atomic_file.h"
#include "exports/export_targets.h"
#include "exports/exports.h"
#include "exports/wall_json.h"
#include "files/file_io.h"
#include "ftn/net_settings.h"
#include "ftn/wall_network.h"
#include "sysop/check.h"
#include "sysop/init.h"
#include "sysop/terminal_text.h"
#include "sysop/wall_access.h"

namespace {

// Turns a command line into one run of one command and its exit status. parseOptions sorts the
// arguments into options and words; main rejects wrong combinations, answers help, version and
// init by itself, and hands the rest to a Tool or, for check, to checkCommand. The Tool's methods
// share its log, its character set and its reading of the wall. Those that change the wall do so
// first, then log the change, report it and refresh the exports, so a later failure is a warning
// about a change already made.
const char* programName = "murivex";
// The macro has to be defined by the build as a string.
constexpr const char* kVersion = MURIVEX_VERSION;
// This is 1,048,576 bytes. An input of exactly that length is still accepted, and one byte more is
// refused.
constexpr std::size_t kRestoreLimit = 1 << 20;

// The usage text lists these statuses, so scripts may depend on their values.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kNotLogged = 3;  // the change is made, its line in the log is not

// printUsage passes this as the printf format with programName for its single %s. A literal
// percent sign added here has to be written twice.
const char kUsageText[] =
    "Usage: %s --module=PATH COMMAND [ARGUMENTS]\n"
    "The sysop's tool for a Murivex wall. PATH is the module's path as the door\n"
    "names it (the wall is PATH.DAT, the templates PATH.DEF, the settings PATH.CFG).\n"
    "\n"
    "Commands:\n"
    "  init [--owner=USER]  makes a new board's door directory (keeps what is there)\n"
    "  list [--json]        the lines, numbered as callers see them\n"
    "  show                 the wall as a caller sees it, on this terminal\n"
    "  delete ID            removes the line with that id (as 'list' shows it)\n"
    "  delete N --text=TEXT removes line N (1 = newest) if its text is TEXT\n"
    "  clear                removes every line\n"
    "  export FILE          writes the wall to FILE (.ans .asc .txt .htm .html .inc .json)\n"
    "  restore FILE         replaces the wall with a JSON export, checked whole first\n"
    "  refresh              rewrites every file the settings file exports\n"
    "  check                names every problem in PATH.CFG, .NET, .DEF and .DAT\n"
    "  templates            each template painted on the chooser's sample\n"
    "  poll                 exchanges the wall's lines with its board (PATH.NET)\n"
    "\n"
    "Options:\n"
    "  --module=PATH        the module (required)\n"
    "  --log=FILE           the log of changes (default: murivex.log beside the module)\n"
    "  --owner=USER[:GROUP] init: who owns what it makes (as root)\n"
    "  --charset=utf8|cp437 this terminal's character set (default: from the locale)\n"
    "  --log-charset=utf8|cp437  the log's character set (default: from the locale)\n"
    "  --help               this text; after a command, that command's\n"
    "  --version            the version\n"
    "\n"
    "Exit status: 0 done, 1 failed (nothing changed), 2 a wrong command line,\n"
    "3 the change is made but its log could not be written.\n";

// usage is printed after "--module=PATH ", both in the command's help and when the number of
// arguments is wrong. text has to end with a newline, since printCommandHelp adds none.
struct CommandHelp {
  const char* usage;
  const char* text;
};

// Besides holding the help texts, this map decides which commands exist: main refuses a word that
// is no key here. A new command needs an entry, a branch at the end of main and, if it takes an
// argument, a place in main's count; without the branch it would run templates.
const std::map<std::string, CommandHelp> kCommands = {
    {"init",
     {"init [--owner=USER[:GROUP]]",
      "Makes the door's directory as a new board needs it, and every file not there\n"
      "yet: PATH.DEF with the demo board's templates, an empty wall PATH.DAT (the\n"
      "first visit writes its starter line), a sample PATH.CFG with every setting\n"
      "commented out, and PATH itself as a link to the wallmodule program beside\n"
      "this one. A file that is there is kept as it is, and said so. Run as root,\n"
      "--owner gives the board's user (and group; default the user's) all it\n"
      "makes, the directory too; without it, what it makes takes the directory's\n"
      "owner.\n"}},
    {"list",
     {"list [--json]",
      "Lists the wall's lines, newest first, numbered as callers see them, each with\n"
      "its author, date, template number and id (which stays the line's own while\n"
      "other lines arrive). --json writes the JSON of 'export'.\n"}},
    {"show",
     {"show",
      "Shows the wall as a caller sees it, in its template colours, in UTF-8 or\n"
      "CP437 as this terminal's locale (or --charset) says.\n"}},
    {"delete",
     {"delete ID | delete N --text=TEXT",
      "Removes a line under the wall's lock, as a caller's D does, logs it and\n"
      "refreshes the exports. ID is the line's id as 'list' shows it (8 characters);\n"
      "N its number (1 = the newest, digits alone), with --text the line's text as\n"
      "'list' shows it: a line that arrived since makes N another line, and then\n"
      "nothing is deleted. N without --text is refused for that reason.\n"}},
    {"clear",
     {"clear",
      "Removes every line under the wall's lock, logs each and refreshes the\n"
      "exports. The next caller finds the starter line, as on a new wall.\n"}},
    {"export",
     {"export FILE [--format=ans|txt|html|html-fragment|json]",
      "Writes the wall to FILE, atomically; the format by FILE's extension (.ans,\n"
      ".asc or .txt, .htm or .html, .inc for an HTML fragment, .json) or --format.\n"
      "FILE - is standard output.\n"}},
    {"restore",
     {"restore FILE",
      "Replaces the wall with the JSON in FILE (as 'export' writes it; - is\n"
      "standard input). The file is checked whole first: a fault is named on one\n"
      "line and the wall stays as it was. Logged; refreshes the exports.\n"}},
    {"refresh",
     {"refresh",
      "Rewrites every file that the settings file's 'export =' lines name, then\n"
      "checks the module's files as 'check' does, its problems on standard error.\n"
      "Exit status 1 when an export could not be written or a problem was found.\n"}},
    {"check",
     {"check",
      "Reads PATH.CFG, PATH.NET, PATH.DEF and PATH.DAT as the door does and names\n"
      "every problem, one a line (FILE:LINE: what). Exit status 1 when there is one,\n"
      "0 (and one line saying so) when there is none. Changes nothing.\n"}},
    {"templates",
     {"templates",
      "Paints the chooser's sample with each template of the template file, in\n"
      "the order and with the numbers the chooser shows.\n"}},
    {"poll",
     {"poll",
      "For a wall linked to other boards (PATH.NET): sends the lines still queued\n"
      "into the board's inbound, reads the packets the board's tosser left for the\n"
      "wall's point, puts their new lines on the wall under its lock (the settings\n"
      "file's read-only names and refused patterns keep lines off it), refreshes the\n"
      "exports and logs what it did (--log, else the log the PATH.NET names, else\n"
      "murivex.log beside the module). Run it after every toss: from the mailer's\n"
      "exec hook, a BBS event or cron. Quiet unless standard output is a terminal.\n"
      "Exit status 1 when something failed (the log says what); the next run\n"
      "takes up what is left.\n"}},
};

// Writes to standard error, so that messages stay out of the JSON or wall export that a caller may
// be reading from standard output.
void fail(const std::string& what) {
  std::cerr << programName << ": " << what << "\n";
}

// Holds the command line as parsed, before main checks which options suit the command. An unset
// optional means the option was not given, so a default can be chosen later, where it is needed.
struct Options {
  std::string module;
  // Empty stands for not given. The default then depends on the command: poll takes the log named
  // by the network settings, the others murivex.log beside the module.
  std::string log;
  std::optional<TerminalCharset> charset;
  std::optional<LogCharset> logCharset;
  std::optional<std::string> format;
  std::optional<std::string> text;   // delete's check of the line's text
  std::optional<std::string> owner;  // init's owner of what it makes
  bool json = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> words;  // the command and its arguments
};

// Options may stand anywhere; "--" ends them.
bool parseOptions(int argc, char** argv, Options& options) {
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" is a word, because export and restore use it for standard output and input.
    // Anything else that does not begin with two dashes is a word too, such as "-x".
    if (optionsDone || arg.size() < 2 || arg.compare(0, 2, "--") != 0 || arg == "-") {
      options.words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsDone = true;
      continue;
    }
    // Only the first "=" separates, so a value may hold more of them: "--text=a=b" gives the name
    // "text" and the value "a=b". A value has to be joined to its option this way; the next
    // argument is not taken for one.
    auto eq = arg.find('=');
    std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    std::optional<std::string> value;
    if (eq != std::string::npos) value = arg.substr(eq + 1);
    // A missing value and an empty one are refused alike, so "--module" and "--module=" both end
    // the run. The dereferences of value below rely on this test having passed.
    auto needValue = [&]() {
      if (!value || value->empty()) {
        fail("--" + name + " needs a value (--" + name + "=...)");
        return false;
      }
      return true;
    };
    if (name == "module") {
      if (!needValue()) return false;
      options.module = *value;
    } else if (name == "log") {
      if (!needValue()) return false;
      options.log = *value;
    } else if (name == "format") {
      if (!needValue()) return false;
      options.format = *value;
    } else if (name == "owner") {
      if (!needValue()) return false;
      options.owner = *value;
    } else if (name == "text") {
      if (!needValue()) return false;
      options.text = *value;
    } else if (name == "charset") {
      if (!needValue()) return false;
      if (*value == "utf8" || *value == "utf-8") {
        options.charset = TerminalCharset::kUtf8;
      } else if (*value == "cp437") {
        options.charset = TerminalCharset::kCp437;
      } else {
        fail("--charset: " + *value + " is not utf8 or cp437");
        return false;
      }
    } else if (name == "log-charset") {
      if (!needValue()) return false;
      if (*value == "utf8" || *value == "cp437") {
        options.logCharset = *value == "utf8" ? LogCharset::kUtf8 : LogCharset::kCp437;
      } else {
        fail("--log-charset: " + *value + " is not utf8 or cp437");
        return false;
      }
    } else if (name == "json" && !value) {
      // A value makes this condition false, so "--json=1" ends as an unknown option, and "--help="
      // and "--version=" do the same.
      options.json = true;
    } else if (name == "help" && !value) {
      options.help = true;
    } else if (name == "version" && !value) {
      options.version = true;
    } else {
      fail("unknown option " + arg + " (see " + programName + " --help)");
      return false;
    }
  }
  return true;
}

void printUsage() {
  std::printf(kUsageText, programName);
}

void printCommandHelp(const std::string& name, const CommandHelp& help) {
  std::printf("Usage: %s --module=PATH %s\n%s", programName, help.usage, help.text);
  (void)name;
}

// Names the real user, not the effective one, for the log. A user without an entry in the password
// database is shown by number, such as "uid 1001".
std::string whoAmI() {
  // getpwuid returns storage that a later call may overwrite, so the name is copied into the
  // returned string at once.
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_name != nullptr) {
    return pw->pw_name;
  }
  return "uid " + std::to_string(::getuid());
}

// ---- the run's context: the module's files, the log, the exports -----------

class Tool {
 public:
  // The options are kept by reference and have to outlive the Tool, as main's local variable does.
  // Both character sets fall back to the locale when no option names one. The failure callback
  // captures this, so a Tool must not be copied or moved while its log may still call back.
  explicit Tool(const Options& options)
      : options_(options),
        charset_(options.charset ? *options.charset : charsetFromLocale()),
        log_(
            options.log.empty() ? files::directoryOf(options.module) + "/murivex.log" : options.log,
            "murivex, the sysop's tool (" + whoAmI() + ")", logCharset()) {
    log_.onFailure([this](const std::string& why) {
      logFailed_ = true;
      fail("warning: the change is made, but the log " + log_.path() +
           " cannot be written: " + why);
    });
  }

  int list();
  int show();
  int remove(const std::string& which);
  int clear();
  int exportTo(const std::string& file);
  int restore(const std::string& file);
  int refresh();
  int templates();
  int poll();

 private:
  // Reports the fault itself, so a caller needs only to return kFailed when this gives false.
  bool readWall(WallRead& wall) {
    wall = readWallFile(options_.module);
    if (!wall.ok) fail(wall.error);
    return wall.ok;
  }
  // The templates for painting; a missing template file paints in the
  // no-template colour, as the wall would.
  std::vector<ColorTemplate> templatesForPainting() {
    TemplatesRead read = readTemplateFile(options_.module);
    return read.ok ? read.templates : std::vector<ColorTemplate>{};
  }
  // The constructor calls this while log_ is still being initialized, so it may use options_ and
  // no member declared from log_ on.
  LogCharset logCharset() const { return options_.logCharset.value_or(logCharsetFromLocale()); }
  // The length is passed along, so zero bytes and percent signs in an export go out unchanged.
  void write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }
  void logChange(const std::string& what) { log_.write(whoAmI() + " " + what); }
  // A change's status: done, or done without its line in the log.
  int changed() const { return logFailed_ ? kNotLogged : kOk; }
  // Gives a line as "text" by author in the wall's own bytes. Callers pass it through forTerminal
  // before showing it, and hand it to the log as it is.
  std::string quoted(const WallEntry& e) {
    std::string text(1, '"');
    text += textOf(e);
    text += "\" by ";
    text += authorOf(e);
    return text;
  }
  // After a change: every export the settings file names, rewritten. A
  // failure is a warning: the change itself is made.
  // Rewrites the exports from the wall's entries; each failure is a warning and
  // a line in log.
  void refreshAfterChange(const std::vector<WallEntry>& entries, HostLog& log);
  // The export lines of the settings file; warnings for what is wrong there.
  std::vector<ExportTarget> exportTargets();

  // Has to stay declared before the members below: they are initialized in declaration order, and
  // the initializers of log_ read the options through logCharset().
  const Options& options_;
  TerminalCharset charset_;
  HostLog log_;
  // Set by the log's failure callback and turned into kNotLogged by changed(), which is therefore
  // called after the last write to the log.
  bool logFailed_ = false;
};

// Faults in the settings file are printed as warnings and do not stop the caller; whatever targets
// could still be made out are returned. Tool::refresh reads them without this method, so as not to
// name the same faults twice.
std::vector<ExportTarget> Tool::exportTargets() {
  std::string path = options_.module + ".CFG";
  SettingsRead settings = readSettingsFile(path);
  if (!settings.error.empty()) fail("warning: " + settings.error);
  ExportTargets targets = exportTargetsOf(settings.settings, files::directoryOf(path));
  for (const auto& fault : targets.faults) fail("warning: " + path + ": " + describeFault(fault));
  return targets.targets;
}

// Takes the entries from the caller instead of reading the wall again, so after delete, clear and
// restore the exports show the wall as that change left it. The log is a parameter because poll
// writes to one of its own.
void Tool::refreshAfterChange(const std::vector<WallEntry>& entries, HostLog& log) {
  std::vector<ExportTarget> targets = exportTargets();
  // Without export lines the template file is not read at all.
  if (targets.empty()) return;
  WallView view{entries, templatesForPainting()};
  for (const auto& fault : refreshExports(view, targets)) {
    fail("warning: export " + fault);
    log.write("export failed: " + fault);
  }
}

// Numbers the lines as callers see them, with 1 for the newest, while the file keeps the oldest
// first. remove counts the same way, so the two have to be changed together.
int Tool::list() {
  WallRead wall;
  if (!readWall(wall)) return kFailed;
  if (!wall.posterFault.empty()) fail("warning: " + wall.posterFault);
  // This stands before the test for an empty wall, so that --json gives JSON in that case as well.
  if (options_.json) {
    write(renderWallJson(wall.entries, &wall.posters));
    return kOk;
  }
  if (wall.entries.empty()) {
    write(wall.exists ? "The wall is empty.\n" : "The wall is empty (no wall file yet).\n");
    return kOk;
  }
  std::vector<ColorTemplate> templates = templatesForPainting();
  int count = static_cast<int>(wall.entries.size());
  for (int k = 1; k <= count; ++k) {
    // With 5 lines, k = 1 reads entries[4] and k = 5 reads entries[0].
    const WallEntry& e = wall.entries[static_cast<std::size_t>(count - k)];
    std::time_t when = entryTime(e);
    std::tm local{};
    // Starts empty, so a time that localtime_r cannot convert leaves the date blank instead of
    // printing stray bytes.
    char date[32] = "";
    if (::localtime_r(&when, &local) != nullptr)
      std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    std::string templateText = "template " + std::to_string(e.templateIndex + 1);
    if (!templates.empty()) {
      // Finds the number of the template really used from its address, which works because
      // paintingTemplate returns a reference into this same array. An entry with index 6 that is
      // painted by the element at 2 reads "template 7 (painted with 3)".
      int painted =
          static_cast<int>(&paintingTemplate(templates.data(), static_cast<int>(templates.size()),
                                             e.templateIndex) -
                           templates.data()) +
          1;
      if (painted != e.templateIndex + 1)
        templateText += " (painted with " + std::to_string(painted) + ")";
    }
    char number[16];
    std::snprintf(number, sizeof number, "%2d. ", k);
    // posters runs parallel to entries, so both are read with the same index. An empty poster
    // leaves the remark out.
    const std::string& poster = wall.posters[static_cast<std::size_t>(count - k)];
    std::string postedBy =
        poster.empty() ? "" : " (posted by " + forTerminal(poster, charset_) + ")";
    write(number + forTerminal(textOf(e), charset_) + "\n    " +
          forTerminal(authorOf(e), charset_) + postedBy + ", " + date + ", " + templateText +
          ", id " + lineId(e) + "\n");
  }
  return kOk;
}

int Tool::show() {
  WallRead wall;
  if (!readWall(wall)) return kFailed;
  WallView view{wall.entries, templatesForPainting()};
  // A static needs no capture, so the lambda stays convertible to a plain function pointer. It is
  // assigned on its own line because an initializer would take effect only on the first call.
  static TerminalCharset charset;
  charset = charset_;
  write(encodeAnsiRows(
      drawWallPicture(view),
      [](std::string& out, uint8_t c) { appendForTerminal(out, c, charset); }, "\n"));
  return kOk;
}

int Tool::templates() {
  TemplatesRead read = readTemplateFile(options_.module);
  if (!read.ok) {
    fail(read.error);
    return kFailed;
  }
  // A file that was read but holds no template is reported on standard output and counts as
  // success; only a failed read gives kFailed.
  if (read.templates.empty()) {
    write("The template file holds no template.\n");
    return kOk;
  }
  // The samples need no lines of the wall, so the view's entries stay empty.
  WallView view{{}, read.templates};
  std::vector<PictureRow> rows;
  // Counts from 1, the same numbers that list prints as a template's index plus one.
  for (int n = 1; n <= static_cast<int>(read.templates.size()); ++n) {
    rows.push_back(drawTemplateSample(view, n));
  }
  static TerminalCharset charset;
  charset = charset_;
  write(encodeAnsiRows(
      rows, [](std::string& out, uint8_t c) { appendForTerminal(out, c, charset); }, "\n"));
  return kOk;
}

// delete's argument, read one way only: 8 hex digits are a line's id, digits
// alone a line's number; anything else (a sign, a blank, "1x") neither.
bool isLineIdText(const std::string& text) {
  // isxdigit is defined only for unsigned char values and EOF, hence the mask. Since remove asks
  // this first, "12345678" is taken for an id although it is all digits.
  return text.size() == 8 &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(c & 0xFF); });
}

// Accepts "7" and "07" alike as 7, and gives nothing for "0" or for a number above
// kMaxWallEntries. Two digits at most also keep std::stoi from throwing on a long text.
std::optional<int> lineNumberOf(const std::string& text) {
  if (text.empty() || text.size() > 2 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int n = std::stoi(text);
  if (n < 1 || n > kMaxWallEntries) return std::nullopt;
  return n;
}

// Finds the line and removes it within one callback of changeWallFile, so that what was checked is
// what gets erased. The callback returns false when it changes nothing, and the variables outside
// it tell the cases apart: removed for a deleted line, other for one whose text differs, neither
// when no line was found.
int Tool::remove(const std::string& which) {
  std::string id;
  std::optional<int> number;
  if (isLineIdText(which)) {
    id = which;
    // Lower case, to match lineId's spelling: an id typed as "00AB12CD" is searched for as
    // "00ab12cd".
    std::transform(id.begin(), id.end(), id.begin(), [](char c) { return std::tolower(c & 0xFF); });
  } else if (!(number = lineNumberOf(which))) {
    fail("delete: " + which +
         " is no line number (1 to 9, as 'list' numbers them) and no line's id (8 characters)");
    return kUsage;
  }
  // A number alone names whatever line is there when the change runs, and a
  // line that arrived since 'list' pushes the one the sysop meant down.
  if (number && !options_.text) {
    std::string now;
    WallRead wall = readWallFile(options_.module);
    // Guards the index below. When the wall holds fewer lines than the number asked for, the
    // message goes out without the note on the line now there.
    if (static_cast<std::size_t>(*number) <= wall.entries.size()) {
      const WallEntry& e = wall.entries[wall.entries.size() - static_cast<std::size_t>(*number)];
      now = " (line " + which + " is now " + lineId(e) + ": " + forTerminal(quoted(e), charset_) +
            ")";
    }
    fail("delete " + which +
         ": a number may name another line by the time it runs; give the line's id or "
         "--text=TEXT" +
         now);
    return kUsage;
  }
  std::optional<WallEntry> removed, other;
  int removedNumber = 0;
  std::string poster;
  std::size_t had = 0;
  WallChange change = changeWallFile(options_.module, [&](std::vector<WallEntry>& wall) {
    // Kept for the message about a number that is too high, since the wall itself is out of reach
    // once the callback has ended.
    had = wall.size();
    auto slot = wall.end();
    if (number) {
      // The newest line is last, so the number is a distance from the end: with 5 lines, number 2
      // is index 3. A number that is too high leaves slot at end(), which means not found.
      if (static_cast<std::size_t>(*number) <= wall.size()) slot = wall.end() - *number;
    } else {
      // The newest of the lines with that id: two share one only when they
      // are alike in everything the wall keeps of them.
      for (auto at = wall.end(); at != wall.begin();) {
        if (lineId(*--at) == id) {
          slot = at;
          break;
        }
      }
    }
    if (slot == wall.end()) return false;
    // Compares the text as list shows it, not the stored bytes. The character set therefore has to
    // be the one that list used, or a line with special characters may not match.
    if (options_.text && forTerminal(textOf(*slot), charset_) != *options_.text) {
      other = *slot;
      return false;
    }
    removed = *slot;
    removedNumber = static_cast<int>(wall.end() - slot);
    poster = posterOf(options_.module, *slot);
    wall.erase(slot);
    return true;
  });
  // Tested before removed, which the callback may have filled in although the change then failed.
  if (!change.ok) {
    fail(change.error);
    return kFailed;
  }
  if (other) {
    fail("delete " + which + ": that line is " + forTerminal(quoted(*other), charset_) +
         ", not the text given; nothing is deleted ('list' shows the wall as it is now)");
    return kFailed;
  }
  if (!removed) {
    if (number) {
      fail("delete: there is no line " + which + ": the wall holds " + std::to_string(had));
    } else {
      fail("delete: no line has the id " + which +
           " (deleted, or gone off the wall; 'list' shows the ids)");
    }
    return kFailed;
  }
  std::string numberText = std::to_string(removedNumber);
  logChange("deleted line " + numberText + ": " + quoted(*removed) +
            (poster.empty() ? "" : " (posted by " + poster + ")"));
  write("Deleted line " + numberText + ": " + forTerminal(quoted(*removed), charset_) + "\n");
  refreshAfterChange(change.entries, log_);
  return changed();
}

// Returning false for an empty wall leaves it as it is. The copy in removed serves the log
// afterwards and also tells whether there was anything to refresh the exports for.
int Tool::clear() {
  std::vector<WallEntry> removed;
  WallChange change = changeWallFile(options_.module, [&](std::vector<WallEntry>& wall) {
    if (wall.empty()) return false;
    removed = wall;
    wall.clear();
    return true;
  });
  if (!change.ok) {
    fail(change.error);
    return kFailed;
  }
  logChange("cleared the wall: " + std::to_string(removed.size()) + " lines");
  for (std::size_t i = removed.size(); i-- > 0;) {
    log_.write("  removed line " + std::to_string(removed.size() - i) + ": " + quoted(removed[i]));
  }
  write("Cleared the wall: " + std::to_string(removed.size()) + " lines removed.\n");
  if (!removed.empty()) refreshAfterChange(change.entries, log_);
  return changed();
}

// Settles the format before the wall is read, so a wrong name or extension ends as a usage error
// without touching any file. An explicit --format wins over the extension; "-" has no extension
// and defaults to JSON.
int Tool::exportTo(const std::string& file) {
  std::optional<ExportFormat> format;
  if (options_.format) {
    format = exportFormatNamed(*options_.format);
    if (!format) {
      fail("export: --format=" + *options_.format +
           " is not ans, txt, html, html-fragment or json");
      return kUsage;
    }
  } else if (file == "-") {
    format = ExportFormat::kJson;
  } else {
    format = exportFormatOf(file);
    if (!format) {
      fail("export: " + file +
           ": the extension names no format (.ans, .asc, .txt, .htm, .html, .inc, .json; or "
           "--format)");
      return kUsage;
    }
  }
  WallRead wall;
  if (!readWall(wall)) return kFailed;
  std::string bytes = renderExport(WallView{wall.entries, templatesForPainting()}, *format);
  if (file == "-") {
    write(bytes);
    // Buffered output may not fail until it is flushed, so the result of the flush decides the
    // status.
    return std::fflush(stdout) == 0 ? kOk : kFailed;
  }
  // An empty string means that the file was written.
  std::string fault = writeFileAtomically(file, bytes);
  if (!fault.empty()) {
    fail("export: " + fault);
    return kFailed;
  }
  return kOk;
}

// Reads and parses the whole input before it touches the wall, so a file that is too long or
// faulty leaves the lines as they were. Only then does replaceWallFile put the parsed entries in
// place of the old ones.
int Tool::restore(const std::string& file) {
  std::string text;
  bool tooLarge = false;
  if (file == "-") {
    char buffer[4096];
    std::size_t n;
    // Stops soon after the limit is passed, so an endless input cannot fill the memory. text may
    // grow to one buffer beyond it, 1,052,672 bytes, which is enough to tell that the input is too
    // long.
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0 && text.size() <= kRestoreLimit)
      text.append(buffer, n);
    tooLarge = text.size() > kRestoreLimit;
  } else {
    files::FileRead read = files::readRegularFile(file, kRestoreLimit, files::Links::kFollow);
    switch (read.status) {
      case files::ReadStatus::kRead:
      // Not reported here but after the branches, so that a file and standard input share one
      // message.
      case files::ReadStatus::kTooLarge:
        break;
      case files::ReadStatus::kNotRegular:
        fail("restore: " + file + ": not a regular file");
        return kFailed;
      case files::ReadStatus::kMissing:
      case files::ReadStatus::kError:
        fail("restore: " + file + ": " + std::strerror(read.error));
        return kFailed;
    }
    text = std::move(read.bytes);
    tooLarge = read.status == files::ReadStatus::kTooLarge;
  }
  if (tooLarge) {
    fail("restore: " + file + ": longer than 1 MiB, no wall export");
    return kFailed;
  }
  WallJsonRead read = parseWallJson(text);
  if (!read.ok) {
    // The fault quotes the file's own bytes: shown as the log shows them.
    fail("restore: " + file + ": " +
         harmlessText(read.error, charset_ == TerminalCharset::kCp437 ? LogCharset::kCp437
                                                                      : LogCharset::kUtf8) +
         "; the wall is unchanged");
    return kFailed;
  }
  WallChange change = replaceWallFile(options_.module, read.entries);
  if (!change.ok) {
    fail(change.error);
    return kFailed;
  }
  logChange("restored the wall from " + file + ": " + std::to_string(read.entries.size()) +
            " lines");
  write("Restored " + std::to_string(read.entries.size()) + " lines.\n");
  refreshAfterChange(change.entries, log_);
  return changed();
}

// Here a failed export is the command's own failure, so it sets the exit status, unlike in
// refreshAfterChange. Nothing is written to the log. The module's files are checked even after an
// export has failed, so a single run names both kinds of problem.
int Tool::refresh() {
  // Quiet here: the check below names what is wrong in the settings, once.
  std::string path = options_.module + ".CFG";
  std::vector<ExportTarget> targets =
      exportTargetsOf(readSettingsFile(path).settings, files::directoryOf(path)).targets;
  WallRead wall;
  if (!readWall(wall)) return kFailed;
  WallView view{wall.entries, templatesForPainting()};
  int status = kOk;
  for (const auto& fault : refreshExports(view, targets)) {
    fail("export " + fault);
    status = kFailed;
  }
  if (targets.empty()) write("The settings file names no export.\n");
  for (const ModuleProblem& problem : checkModule(options_.module)) {
    fail(describeProblem(problem));
    status = kFailed;
  }
  return status;
}

// Stops early when there are no usable network settings, but carries on past faults in the wall's
// settings, which are only warnings. The order matters: the network settings supply the default
// log, and the filter is set before the network is opened.
int Tool::poll() {
  NetSettingsRead net = readNetSettings(options_.module);
  if (!net.present) {
    fail("poll: " + netSettingsPath(options_.module) +
         " does not exist: this wall is linked to no other board");
    return kFailed;
  }
  if (!net.error.empty()) {
    fail("poll: " + net.error);
    return kFailed;
  }
  // poll has a log of its own rather than log_, since the default path differs and the warning of
  // log_ speaks of a change already made, which need not be so here.
  HostLog log(options_.log.empty() ? net.settings.log : options_.log,
              "murivex poll (" + whoAmI() + ")", logCharset());
  bool logFailed = false;
  log.onFailure([&logFailed](const std::string& why) {
    logFailed = true;
    fail("warning: the log cannot be written: " + why);
  });

  std::string settingsPath = options_.module + ".CFG";
  SettingsRead settings = readSettingsFile(settingsPath);
  if (!settings.error.empty()) fail("warning: " + settings.error);
  ModerationRead moderation = moderationRulesOf(settings.settings);
  for (const auto& fault : moderation.faults)
    fail("warning: " + settingsPath + ": " + describeFault(fault));
  const ModerationRules& rules = moderation.rules;

  // The network keeps callbacks that refer to log and rules. Both are declared earlier and so are
  // destroyed after it.
  WallNetwork network(options_.module, net.settings,
                      [&log](const std::string& line) { log.write(line); });
  // The rules are applied to the author as received and to the author as the wall would show it,
  // together with the text.
  network.setFilter([&rules](const NetLine& line, const WallEntry& shown) {
    return checkIncomingLine(rules, line.author, authorOf(shown), line.text).logLine;
  });
  if (!network.open()) {
    fail("poll: the network database cannot be opened; " + log.path() + " says why");
    return kFailed;
  }
  PollSummary summary = network.poll();
  // The summary carries only counts and flags, so the wall is read again for the exports. This
  // happens before the test of summary.ok, so that a run which failed in part still publishes the
  // lines it added.
  if (summary.wallChanged) {
    WallRead wall;
    if (readWall(wall)) refreshAfterChange(wall.entries, log);
  }
  // Run from cron or a mailer's hook, standard output is no terminal and the summary is left out.
  if (::isatty(STDOUT_FILENO) == 1) {
    write(std::to_string(summary.sent) + " sent, " + std::to_string(summary.packets) +
          " packets read, " + std::to_string(summary.shown) + " new on the wall, " +
          std::to_string(summary.withheld) + " kept off, " + std::to_string(summary.duplicates) +
          " duplicates, " + std::to_string(summary.setAside) + " set aside" +
          (summary.busy ? "; the outbound was busy" : "") + "\n");
  }
  if (!summary.ok) {
    fail("poll: not everything went through; " + log.path() + " says what");
    return kFailed;
  }
  // A failed exchange has already returned kFailed, so kNotLogged is left for a run whose only
  // trouble was the log.
  return logFailed ? kNotLogged : kOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Messages name the program as it was called: "/usr/bin/murivex" becomes "murivex". The pointer
  // leads into argv, which lasts as long as the process. An empty or missing argv[0] keeps the
  // default name.
  if (argc > 0 && argv[0] != nullptr && *argv[0] != '\0') {
    const char* slash = std::strrchr(argv[0], '/');
    programName = slash != nullptr ? slash + 1 : argv[0];
  }
  Options options;
  if (!parseOptions(argc, argv, options)) return kUsage;
  if (options.version) {
    std::printf("%s %s\n", programName, kVersion);
    return kOk;
  }
  // The usage text is a success when it was asked for, by --help or the word help, and a usage
  // error when the command is simply missing.
  if (options.words.empty() || (options.words[0] == "help" && options.words.size() == 1)) {
    if (options.help || !options.words.empty()) {
      printUsage();
      return kOk;
    }
    printUsage();
    return kUsage;
  }
  std::string command = options.words[0];
  std::vector<std::string> args(options.words.begin() + 1, options.words.end());
  // "help list" becomes list with the help flag set. args[0] exists, because help on its own has
  // returned above. Further words are dropped.
  if (command == "help") {
    command = args[0];
    options.help = true;
    args.clear();
  }
  auto known = kCommands.find(command);
  if (known == kCommands.end()) {
    fail("unknown command '" + command + "' (see " + programName + " --help)");
    return kUsage;
  }
  // Answered before the arguments and --module are checked, so "delete --help" works by itself.
  if (options.help) {
    printCommandHelp(command, known->second);
    return kOk;
  }
  std::size_t wanted = command == "delete" || command == "export" || command == "restore" ? 1 : 0;
  if (args.size() != wanted) {
    fail(command + ": " + (args.size() < wanted ? "missing " : "too many arguments; ") +
         "usage: " + programName + " --module=PATH " + known->second.usage);
    return kUsage;
  }
  // An option that belongs to another command is refused rather than ignored, so that a sysop does
  // not believe it had an effect. --charset, --log and --log-charset are let through for every
  // command.
  if (options.json && command != "list") {
    fail(command + ": --json belongs to list");
    return kUsage;
  }
  if (options.format && command != "export") {
    fail(command + ": --format belongs to export");
    return kUsage;
  }
  if (options.owner && command != "init") {
    fail(command + ": --owner belongs to init");
    return kUsage;
  }
  if (options.text && command != "delete") {
    fail(command + ": --text belongs to delete");
    return kUsage;
  }
  if (options.module.empty()) {
    fail(command +
         ": no --module=PATH (the module's path as the door names it, e.g. "
         "/sbbs/xtrn/murivex/WALL)");
    return kUsage;
  }

  // init has to run before the test for missing files, since it is the command that creates them.
  if (command == "init") {
    return initModule(options.module, options.owner,
                      {[](const std::string& line) { std::printf("%s\n", line.c_str()); }, fail});
  }
  // A mistyped --module must not run on an empty wall, nor leave files behind
  // (check reports a missing file as one of its problems).
  if (command != "check") {
    std::string missing = missingModuleFiles(options.module);
    if (!missing.empty()) {
      fail(command + ": " + missing);
      return kFailed;
    }
  }

  Tool tool(options);
  if (command == "list") return tool.list();
  if (command == "show") return tool.show();
  if (command == "delete") return tool.remove(args[0]);
  if (command == "clear") return tool.clear();
  if (command == "export") return tool.exportTo(args[0]);
  if (command == "restore") return tool.restore(args[0]);
  if (command == "refresh") return tool.refresh();
  if (command == "poll") return tool.poll();
  if (command == "check") return checkCommand(options.module);
  // Only templates is left here: kCommands has turned away unknown words, and the other commands
  // have returned.
  return tool.templates();
}
