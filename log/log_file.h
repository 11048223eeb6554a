// The log, kept the way door kits have always kept theirs: a text file that
// the sysop reads with any pager, each visit (or run of the sysop's tool)
// opened by a dated separator line and every event one "> HH:MM:SS  text"
// line under it. The door kit's node log and the sysop's tool both write it.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace logs {

// The character set a log is written in. Its texts are CP437, as callers'
// names and lines are stored; the sysop reads the log with the system's own
// tools, which on most systems today speak UTF-8.
enum class LogCharset {
  // Each CP437 byte as its character in UTF-8. A valid UTF-8 sequence of a
  // printable character (a file's name in a UTF-8 system, say) is kept as it
  // is; so the file is always valid UTF-8.
  kUtf8,
  // The bytes as they are, for sysops whose tools read CP437.
  kCp437,
};

// UTF-8 when the locale the process was started in (LC_ALL, else LC_CTYPE,
// else LANG) is a UTF-8 one; else CP437.
LogCharset logCharsetFromLocale();

// The text as the log writes it in that character set: each control byte
// (below 0x20, and 0x7F) made '?', and in UTF-8 each byte that is no printable
// character's (C1: 0x9B is CSI to some terminals) its CP437 character. What
// the log writes, and whatever else shows a sysop bytes that came from a
// caller or a file.
std::string harmlessText(std::string_view text, LogCharset charset);

// "> HH:MM:SS  text\n", the text made harmless: a caller's name or line must
// not put a raw control byte into a file that is read at a terminal.
std::string formatLogLine(const std::tm& when, std::string_view text, LogCharset charset);

// "----------  Wed 23 Dec 2026, title\n": the line that opens a visit.
std::string formatSessionLine(const std::tm& when, std::string_view title, LogCharset charset);

// Appends the bytes to the file (created with mode 0644, and as root given
// to the directory's owner), opened for this
// write alone so that nodes sharing a log do not overwrite each other. Only a
// regular file is written, never one reached through a symbolic link. False
// when they could not be written, with the reason in error.
bool appendLogLine(const std::string& path, const std::string& line, std::string* error = nullptr);

// One visit's log: the separator goes in with the visit's first line, so that
// a visit that logs nothing leaves nothing.
class HostLog {
 public:
  HostLog(std::string path, std::string title, LogCharset charset)
      : path_(std::move(path)), title_(std::move(title)), charset_(charset) {}
  // One line stamped with the local time now.
  void write(std::string_view text);
  const std::string& path() const { return path_; }
  // Told once, with the reason, when a line could not be written; the visit
  // goes on without its log.
  void onFailure(std::function<void(const std::string&)> report) { onFailure_ = std::move(report); }

 private:
  std::string path_;
  std::string title_;
  LogCharset charset_;
  bool opened_ = false;
  bool reported_ = false;
  std::function<void(const std::string&)> onFailure_;
};

}  // namespace logs
