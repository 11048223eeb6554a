#include "sysop/terminal_text.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "term/cp437.h"

TerminalCharset charsetFromLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  TerminalCharset charset = TerminalCharset::kOther;
  if (codeset != nullptr) {
    if (std::strcmp(codeset, "UTF-8") == 0) charset = TerminalCharset::kUtf8;
    if (std::strcmp(codeset, "IBM437") == 0 || std::strcmp(codeset, "CP437") == 0) {
      charset = TerminalCharset::kCp437;
    }
  }
  std::setlocale(LC_CTYPE, "C");
  return charset;
}

void appendForTerminal(std::string& out, uint8_t cp437, TerminalCharset charset) {
  bool control = cp437 < 0x20 || cp437 == 0x7F;
  switch (charset) {
    case TerminalCharset::kUtf8:
      term::appendCp437AsUtf8(out, cp437);
      return;
    case TerminalCharset::kCp437:
      out += control ? '?' : static_cast<char>(cp437);
      return;
    case TerminalCharset::kOther:
      // 0x80-0x9F are C1 controls to such a terminal.
      out += control || (cp437 >= 0x80 && cp437 <= 0x9F) ? '?' : static_cast<char>(cp437);
      return;
  }
}

std::string forTerminal(const std::string& cp437, TerminalCharset charset) {
  std::string out;
  for (char c : cp437) appendForTerminal(out, static_cast<uint8_t>(c), charset);
  return out;
}
