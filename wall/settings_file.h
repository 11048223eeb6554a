// The wall's settings file beside the module: plain "key = value" lines that a
// sysop writes with any editor. One reader for every consumer (moderation,
// exports, the network), each taking the keys it knows.
//
// The file is read as hostile input: it may be missing (no settings), a link,
// a FIFO or far too long, and none of those may hang or mislead the door.
// Blank lines and lines starting with '#' or ';' are comments; blanks around
// the key and the value do not count; a key may repeat (a list).
#pragma once

#include <string>
#include <vector>

struct Setting {
  std::string key;  // as written, without surrounding blanks
  std::string value;
  int line = 0;  // 1-based, for messages
};

struct SettingsRead {
  bool present = false;  // false: there is no such file, which is no error
  std::vector<Setting> settings;
  // Empty when the file was read; else one line naming the fault (a line
  // without '=', a file that is no regular file or too long, a read error).
  std::string error;
};

// Reads the settings at path: opened without following a link and without
// blocking, a regular file of at most 64 KiB, lines of at most 1024 bytes.
SettingsRead readSettingsFile(const std::string& path);
