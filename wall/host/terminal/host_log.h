// The terminal host's log: a text file of one line per hostLog call, each
// stamped with the local time, that the sysop reads with any pager.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// "YYYY-MM-DD HH:MM:SS  text\n". Control bytes of the text (below 0x20, and
// 0x7F) become '?': a caller's name or line must not put a raw control byte
// into a file that is read at a terminal.
std::string formatLogLine(const std::tm& when, std::string_view text);

// Appends the line to the file (created with mode 0644), opened for this line
// alone so that nodes sharing the log do not overwrite each other. False when
// it could not be written.
bool appendLogLine(const std::string& path, const std::string& line);
