/*
 * Turns stored CP437 bytes and Unix times into text for the terminal, using the character set that
 * charsetFromLocale reads from the environment.
 */
#include "sysop/terminal_text.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <ctime>

#include "term/cp437.h"

TerminalCharset charsetFromLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  TerminalCharset charset = TerminalCharset::kOther;
  // Compared before the switch back below, since a later setlocale may overwrite the string
  // codeset points to.
  if (codeset != nullptr) {
    if (std::strcmp(codeset, "UTF-8") == 0) charset = TerminalCharset::kUtf8;
    if (std::strcmp(codeset, "IBM437") == 0 || std::strcmp(codeset, "CP437") == 0) {
      charset = TerminalCharset::kCp437;
    }
  }
  // The locale is process-wide, so character handling elsewhere stays in "C".
  std::setlocale(LC_CTYPE, "C");
  return charset;
}

void appendForTerminal(std::string& out, uint8_t cp437, TerminalCharset charset) {
  // kOther sets neither flag.
  term::appendCp437ForTerminal(out, cp437, charset == TerminalCharset::kUtf8,
                               charset == TerminalCharset::kCp437);
}

std::string forTerminal(const std::string& cp437, TerminalCharset charset) {
  std::string out;
  for (char c : cp437) appendForTerminal(out, static_cast<uint8_t>(c), charset);
  return out;
}

std::string localDateText(int64_t unixTime) {
  auto when = static_cast<std::time_t>(unixTime);
  std::tm local{};
  // Room even for an eleven-character year: 11 + 12 + the final null is 24.
  char date[32] = "";
  if (::localtime_r(&when, &local) != nullptr)
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
  return date;
}
