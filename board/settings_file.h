// The wall's settings files beside the module: plain "key = value" lines that
// a sysop writes with any editor. One reader for every consumer (moderation,
// exports, the network), each taking the keys it knows.
//
// The file is read as hostile input: it may be missing (no settings), a link,
// a FIFO or far too long, and none of those may hang or mislead the door.
//
// The rules of a line, the same in every settings file:
// - blank lines and lines starting with '#' or ';' are comments;
// - a blank followed by '#' or ';' starts a comment after the value;
// - blanks around the key and the value do not count;
// - a key is matched in any case;
// - a value wholly in double quotes is taken as it is, blanks, '#' and ';'
//   included; inside it \" stands for a quote and \\ for a backslash;
// - a key may repeat (a list, or the last one counts: the reader's choice);
// - a line holds no NUL byte;
// - a UTF-8 byte-order mark at the top of the file (as Notepad writes one) is
//   no part of the first line.
// A line that breaks a rule is named in a fault and left off; the other lines
// still count.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace board {

struct Setting {
  std::string key;  // in lower case (ASCII), without surrounding blanks
  std::string value;
  int line = 0;  // 1-based, for messages
};

// A line that is wrong, and why. Line 0 is the file as a whole.
struct SettingFault {
  int line = 0;
  std::string text;
};

struct SettingsRead {
  bool present = false;  // false: there is no such file, which is no error
  std::vector<Setting> settings;
  // Lines left off: no '=', no key, too long, a NUL byte, a quote not closed,
  // text after the closing quote.
  std::vector<SettingFault> faults;
  // Empty when the file was read; else one line naming why nothing of it is
  // taken (no regular file, too long, a read error).
  std::string error;
};

// Reads the settings at path: opened without following a link and without
// blocking, a regular file of at most 64 KiB, lines of at most 1024 bytes.
SettingsRead readSettingsFile(const std::string& path);

// "line N: text", or the text alone for the file as a whole.
std::string describeFault(const SettingFault& fault);

// The keys the wall's settings file (module + ".CFG") knows, whoever reads
// them: one list for all its readers, so that a key no reader takes is named.
inline constexpr std::string_view kWallSettingsKeys[] = {
    "export", "lines-per-visit", "lines-per-day", "read-only", "refuse", "refuse-message",
};

// The known key closest to key, when one is close enough to be a slip of the
// fingers (a letter or two wrong, missing or swapped); empty otherwise.
std::string nearestKey(std::string_view key, std::span<const std::string_view> known);

// "unknown key 'KEY'", with the nearest known key when there is one.
std::string unknownKeyText(std::string_view key, std::span<const std::string_view> known);

// A fault for each setting whose key is not among known.
std::vector<SettingFault> unknownKeyFaults(const std::vector<Setting>& settings,
                                           std::span<const std::string_view> known);

}  // namespace board
