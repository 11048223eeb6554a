// Text for the terminal the tool runs at: CP437 bytes as UTF-8 where the
// locale says UTF-8, as CP437 where it names CP437, and otherwise as the bytes
// an 8-bit terminal can show. No byte of a stored line reaches the terminal
// as a control character.
#pragma once

#include <cstdint>
#include <string>

enum class TerminalCharset { kUtf8, kCp437, kOther };

// From the locale (LC_ALL, LC_CTYPE, LANG), as the C library reads it.
TerminalCharset charsetFromLocale();

// Appends one CP437 byte as the terminal shows it.
void appendForTerminal(std::string& out, uint8_t cp437, TerminalCharset charset);
std::string forTerminal(const std::string& cp437, TerminalCharset charset);

// A moment as the tool shows it: "2027-01-04 10:15" in local time (empty
// for one the system cannot turn into a date).
std::string localDateText(int64_t unixTime);
