// Synchronet's terminal.ini: the file the board writes into the node
// directory, beside the drop file, with what it knows of the caller's
// terminal. The door reads one line of it, the caller's character set
// ("chars=UTF-8" or "chars=CP437").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/host_settings.h"

namespace door {

// The caller's character set as the text of a terminal.ini tells it; nothing
// when it tells neither. Keys and values in any case, blanks around them and
// CR LF line ends allowed; the last chars= line counts.
std::optional<HostCharset> terminalIniCharset(std::string_view text);

// The character set that the terminal.ini in the drop file's directory names.
// The file is read as anything a BBS user might have put there: a link, a
// FIFO or a huge file is no answer, and no file is none.
std::optional<HostCharset> terminalIniCharsetBeside(const std::string& dropFile);

}  // namespace door
