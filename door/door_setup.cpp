#include "door/door_setup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "door/drop_file.h"
#include "door/terminal_ini.h"
#include "files/file_io.h"
#include "term/decimal.h"

namespace door {

namespace {

// No BBS writes a drop file of more than a few hundred bytes.
constexpr std::size_t kDropFileLimit = 64 * 1024;
// The host's record keeps 35 characters of the name and its terminator.
constexpr std::size_t kNameLimit = 35;
constexpr int32_t kDefaultIdleSeconds = 300;

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// When a file was last written; Windows keeps it to the second.
struct timespec modifiedAt(const struct stat& st) {
#ifdef _WIN32
  // With no nanoseconds, two files written in the same second tie, and newestDropFile decides by
  // path.
  return {st.st_mtime, 0};
#else
  return st.st_mtim;
#endif
}

// The drop file gives only a number, which may be closed in this process or belong to something
// else, so fstat must find a socket behind it before it is used as the caller's line.
bool isOpenSocket(int fd) {
  struct stat st {};
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// The newest drop file in dir; empty when there is none.
std::string newestDropFile(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  struct timespec bestTime {};
  while (dirent* entry = ::readdir(d)) {
    if (!dropFileKindOf(entry->d_name)) continue;
    std::string path = joinPath(dir, entry->d_name);
    struct stat st {};
    // An entry gone since readdir, or a directory bearing a drop file's name, is skipped without
    // ending the search.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    struct timespec modified = modifiedAt(st);
    // readdir promises no order, so equal times are settled by the smaller path: DOOR.SYS beats a
    // DOOR32.SYS of the same instant, because '.' sorts before '3'.
    bool newer =
        best.empty() || modified.tv_sec > bestTime.tv_sec ||
        (modified.tv_sec == bestTime.tv_sec && modified.tv_nsec > bestTime.tv_nsec) ||
        (modified.tv_sec == bestTime.tv_sec && modified.tv_nsec == bestTime.tv_nsec && path < best);
    if (newer) {
      best = path;
      bestTime = modified;
    }
  }
  ::closedir(d);
  return best;
}

// The file's bytes, or false with the reason in error. A link at the path
// itself is not read through: what a planted link points to (a file the
// caller may not see) must not be parsed, nor quoted in the error. A
// directory on the way may be a link; that is the board's own layout.
bool readWhole(const std::string& path, std::string& text, std::string& error) {
  files::FileRead read = files::readRegularFile(path, kDropFileLimit, files::Links::kRefuse);
  switch (read.status) {
    case files::ReadStatus::kRead:
      text = std::move(read.bytes);
      return true;
    case files::ReadStatus::kNotRegular:
      error = "is not a regular file";
      return false;
    case files::ReadStatus::kTooLarge:
      error = "is far too long for a drop file";
      return false;
    case files::ReadStatus::kMissing:
    case files::ReadStatus::kError:
      break;
  }
  // ELOOP also comes of a loop of links on the way: the link is named only
  // where one stands at the path.
  struct stat st {};
  if (read.error == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    error = "is a symbolic link; it is not read";
    return false;
  }
  error = std::string("cannot be read: ") + std::strerror(read.error);
  return false;
}

// A node number from the environment; nothing when it is not one.
std::optional<int16_t> nodeFromEnvironment(const Environment& environment) {
  const char* value = environment("SBBSNNUM");
  // The largest node, 32767, has five digits, so longer text is refused unread, even a padded
  // "000001".
  if (value == nullptr || *value == '\0' || std::strlen(value) > 5) return std::nullopt;
  constexpr uint64_t kMaxNode = std::numeric_limits<int16_t>::max();
  std::optional<uint64_t> n = term::readDigits(value, kMaxNode + 1);
  if (!n || *n > kMaxNode) return std::nullopt;
  return static_cast<int16_t>(*n);
}

std::string logPathFor(const HostSettings& settings, const std::string& logStem,
                       std::optional<int16_t> node) {
  // A full log path wins over the directory and the node. Otherwise stem "wall" with node 3 and no
  // directory gives ./wall3.log, and without a node ./wall.log.
  if (!settings.logPath.empty()) return settings.logPath;
  std::string dir = settings.logDir.empty() ? "." : settings.logDir;
  return joinPath(dir, logStem + (node ? std::to_string(*node) : "") + ".log");
}

std::string cutName(std::string name) {
  if (name.size() > kNameLimit) name.resize(kNameLimit);
  return name;
}

}  // namespace

CallerSetupResult setUpCaller(const HostSettings& settings, const std::string& logStem,
                              const Environment& environment) {
  CallerSetupResult result;
  std::optional<int16_t> settingNode;
  // A negative node means the setting was not given, which leaves the choice to the drop file or
  // the environment.
  if (settings.node >= 0) settingNode = static_cast<int16_t>(settings.node);

  // Which drop file, if any.
  std::string dropFile = settings.dropFile;
  if (dropFile.empty()) {
    const char* nodeDir = environment("SBBSNODE");
    if (nodeDir != nullptr && *nodeDir != '\0') dropFile = nodeDir;
  }

  if (dropFile.empty() && !settings.local) {
    result.logPath = logPathFor(settings, logStem, std::nullopt);
    result.error = "no drop file: give --dropfile=FILE, or --local for a session at this terminal";
    return result;
  }
  if (dropFile.empty()) {
    // The local sysop.
    CallerSetup caller;
    caller.name = cutName(settings.user);
    if (caller.name.empty()) {
      const char* login = environment("USER");
      caller.name = cutName(login != nullptr && *login != '\0' ? login : "Sysop");
    }
    if (settingNode) caller.node = *settingNode;
    caller.speed = settings.speed;
    // An idle setting that was not given is negative and means no limit here, unlike a door visit,
    // where it becomes 300 seconds.
    caller.idleSeconds = settings.idleSeconds > 0 ? settings.idleSeconds : 0;
    caller.charset = settings.charset;
    caller.telnet = settings.io == HostIo::kTelnet;
    caller.logPath = logPathFor(settings, logStem, std::nullopt);
    result.caller = std::move(caller);
    return result;
  }

  std::optional<int16_t> envNode = nodeFromEnvironment(environment);
  // Set before the drop file is opened, since every refusal below needs a log. The file's own node
  // is not known yet, so only the setting and $SBBSNNUM count.
  result.logPath = logPathFor(settings, logStem, settingNode ? settingNode : envNode);
  // Returns a copy of result as filled so far, so the log path and any socket already stored go
  // out with the error, and caller stays empty.
  auto refuse = [&result](const std::string& path, const std::string& what) {
    result.error = "drop file '" + path + "' " + what;
    return result;
  };

  if (isDirectory(dropFile)) {
    std::string found = newestDropFile(dropFile);
    if (found.empty()) {
      result.error = "no DOOR32.SYS, DOOR.SYS or DORINFOn.DEF in '" + dropFile + "'";
      return result;
    }
    dropFile = found;
  }
  // The kind comes from the file's name alone, so a file named directly must bear one of the known
  // names too.
  std::optional<DropFileKind> kind = dropFileKindOf(dropFile);
  if (!kind) return refuse(dropFile, "is named neither DOOR32.SYS, DOOR.SYS nor DORINFOn.DEF");
  std::string text;
  std::string readError;
  if (!readWhole(dropFile, text, readError)) return refuse(dropFile, readError);

  DropFileParse parse = parseDropFile(*kind, text, dropFile);
  if (!parse.session) {
    // A file that fails to parse may still have yielded its telnet handle. If that is an open
    // socket, the caller can be told there; with --io=stdio the message goes to standard output.
    if (parse.telnetHandle && settings.io != HostIo::kStdio && isOpenSocket(*parse.telnetHandle)) {
      result.socket = *parse.telnetHandle;
    }
    return refuse(dropFile, "is wrong: " + parse.error);
  }
  const DropSession& session = *parse.session;

  CallerSetup caller;
  caller.door = true;
  caller.dropFilePath = dropFile;
  std::string preferred =
      settings.nameFrom == HostNameFrom::kAlias ? session.alias : session.realName;
  std::string other = settings.nameFrom == HostNameFrom::kAlias ? session.realName : session.alias;
  // The --user name comes first, then the kind of name asked for, then the other one: with an
  // empty alias and real name "Pat", the caller is Pat even under --name-from=alias.
  caller.name =
      cutName(!settings.user.empty() ? settings.user : (!preferred.empty() ? preferred : other));
  caller.level = session.level;
  caller.ansi = session.ansi;
  if (settingNode) {
    caller.node = *settingNode;
  } else if (session.node && session.kind != DropFileKind::kDorinfo) {
    caller.node = *session.node;
  } else if (envNode) {
    caller.node = *envNode;
  } else if (session.node) {
    caller.node = *session.node;
  }
  caller.speed = settings.speedGiven ? settings.speed : session.baud;
  // The drop file's time left is minutes, except where the BBS is known to
  // write seconds into that line (WWIV) and the sysop says so.
  bool inSeconds = settings.timeLeft == HostTimeLeft::kSeconds;
  // Widened to 64 bits before multiplying, so a large count of minutes cannot overflow. A 45 in
  // the file becomes 2700 seconds, or stays 45 when the unit is seconds.
  caller.secondsLeft = inSeconds ? session.minutesLeft : int64_t{session.minutesLeft} * 60;
  // Zero is kept, as it switches the limit off; only a negative value, meaning not given, takes
  // the default.
  caller.idleSeconds = settings.idleSeconds >= 0 ? settings.idleSeconds : kDefaultIdleSeconds;
  // A door's caller is at a BBS terminal, which speaks CP437, whatever the
  // locale the BBS itself runs in.
  // Synchronet says the caller's own set in terminal.ini beside the drop
  // file; --charset still has the last word.
  std::optional<HostCharset> told;
  // Looked up only when no character set was given, so a filled told also means that terminal.ini
  // decided, which the summary relies on below.
  if (settings.charset == HostCharset::kByLocale) told = terminalIniCharsetBeside(dropFile);
  caller.charset = settings.charset != HostCharset::kByLocale ? settings.charset
                   : told                                     ? *told
                                                              : HostCharset::kCp437;

  std::string line = "standard input and output";
  bool socketLine = session.kind == DropFileKind::kDoor32 && session.commType == 2;
  if (settings.io == HostIo::kTelnet) caller.telnet = true;
  if (socketLine && settings.io != HostIo::kStdio) {
    // An open socket becomes the line. If it is not open, --io=telnet refuses the visit, while
    // auto falls back to standard input and output and notes the socket in the summary.
    if (isOpenSocket(session.commHandle)) {
      caller.telnet = true;
      caller.socket = session.commHandle;
      line = "telnet on socket " + std::to_string(session.commHandle);
    } else if (settings.io == HostIo::kTelnet) {
      return refuse(dropFile, "names socket " + std::to_string(session.commHandle) +
                                  ", which is not open in the door");
    } else {
      line += " (socket " + std::to_string(session.commHandle) + " is not open in the door)";
    }
  } else if (caller.telnet) {
    line = "telnet on standard input and output";
  }
  // Worked out again now that the node is settled: with $SBBSNNUM 2 and a DOOR.SYS naming node 5,
  // refusals go to node 2's log but the visit to node 5's.
  caller.logPath = logPathFor(settings, logStem, caller.node);
  caller.summary = caller.name + ", level " + std::to_string(caller.level) + ", node " +
                   std::to_string(caller.node) + ", " + std::to_string(session.minutesLeft) +
                   (inSeconds ? " seconds left, " : " minutes left, ") +
                   (caller.ansi ? "ANSI" : "no ANSI") + ", from " + dropFile + "; " + line;
  if (told) caller.summary += *told == HostCharset::kUtf8 ? "; UTF-8" : "; CP437";
  if (told) caller.summary += " (terminal.ini)";
  result.logPath = caller.logPath;
  result.caller = std::move(caller);
  return result;
}

}  // namespace door
