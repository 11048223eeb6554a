#include "exports/exports.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "exports/wall_json.h"
#include "term/ansi.h"
#include "term/cp437.h"

namespace {

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A cell that shows nothing but the black of an empty screen.
bool isEmpty(const PaintedCell& cell) {
  return cell.character == ' ' && term::backgroundOf(cell.attribute) == 0;
}

std::size_t usedLength(const PictureRow& row) {
  std::size_t length = row.size();
  while (length > 0 && isEmpty(row[length - 1])) --length;
  return length;
}

void putLittleEndian(std::string& out, std::size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

void putField(std::string& out, std::size_t at, std::size_t width, const std::string& text,
              char pad) {
  for (std::size_t i = 0; i < width; ++i) out[at + i] = i < text.size() ? text[i] : pad;
}

// The 128-byte SAUCE record: "SAUCE" "00", title, author, group, date, the
// size of the data before the end-of-file byte, data type 1 (character),
// file type 1 (ANSi), width, lines, two unused numbers, no comment lines,
// no flags, the font name.
std::string sauceRecord(std::size_t dataSize, int lines) {
  std::string sauce(kSauceSize, '\0');
  putField(sauce, 0, 7, "SAUCE00", ' ');
  putField(sauce, 7, 35, "Murivex wall", ' ');
  putField(sauce, 42, 20, "", ' ');
  putField(sauce, 62, 20, "", ' ');
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char date[9] = "00000000";
  if (::localtime_r(&now, &local) != nullptr) std::strftime(date, sizeof date, "%Y%m%d", &local);
  putField(sauce, 82, 8, date, '0');
  putLittleEndian(sauce, 90, static_cast<uint32_t>(dataSize), 4);
  sauce[94] = 1;
  sauce[95] = 1;
  putLittleEndian(sauce, 96, kPictureColumns, 2);
  putLittleEndian(sauce, 98, static_cast<uint32_t>(lines), 2);
  putField(sauce, 106, 22, "IBM VGA", '\0');
  return sauce;
}

const char* const kCssColors[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

void appendEscapedHtml(std::string& out, char32_t ch) {
  switch (ch) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      term::appendUtf8(out, ch);
  }
}

}  // namespace

std::optional<ExportFormat> exportFormatNamed(const std::string& name) {
  std::string n = lowered(name);
  if (n == "ans" || n == "ansi") return ExportFormat::kAnsi;
  if (n == "asc" || n == "txt" || n == "text") return ExportFormat::kText;
  if (n == "htm" || n == "html") return ExportFormat::kHtml;
  if (n == "json") return ExportFormat::kJson;
  return std::nullopt;
}

std::optional<ExportFormat> exportFormatOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  if (lowered(extension) == "ansi" || lowered(extension) == "text") return std::nullopt;
  return exportFormatNamed(extension);
}

std::string encodeAnsiRows(const std::vector<PictureRow>& rows, AppendCharacter appendCharacter,
                           const char* lineEnd) {
  std::string out = "\x1b[0m";
  int shown = term::kResetAttribute;
  for (const auto& row : rows) {
    std::size_t length = usedLength(row);
    for (std::size_t i = 0; i < length; ++i) {
      const PaintedCell& cell = row[i];
      if (cell.character == ' ') {
        // A blank shows only its background.
        if (term::backgroundOf(static_cast<uint8_t>(shown)) != term::backgroundOf(cell.attribute)) {
          shown = term::appendBackground(out, static_cast<uint8_t>(shown), cell.attribute);
        }
      } else if (shown != cell.attribute) {
        term::appendSgr(out, shown, cell.attribute);
        shown = cell.attribute;
      }
      appendCharacter(out, cell.character);
    }
    // The row ends in black, so that the line end paints nothing.
    if (term::backgroundOf(static_cast<uint8_t>(shown)) != 0) {
      term::appendSgr(out, shown, term::kResetAttribute);
      shown = term::kResetAttribute;
    }
    out += lineEnd;
  }
  if (shown != term::kResetAttribute) out += "\x1b[0m";
  return out;
}

std::string renderAnsi(const WallView& wall) {
  std::vector<PictureRow> rows = drawWallPicture(wall);
  std::string out = encodeAnsiRows(
      rows,
      [](std::string& text, uint8_t c) {
        term::appendCp437ForTerminal(text, c, /*utf8=*/false, /*cp437=*/true);
      },
      "\r\n");
  std::size_t dataSize = out.size();
  out += '\x1a';
  out += sauceRecord(dataSize, static_cast<int>(rows.size()));
  return out;
}

std::string renderText(const WallView& wall) {
  std::vector<PictureRow> rows = drawWallPicture(wall);
  std::string out;
  for (const auto& row : rows) {
    std::size_t length = usedLength(row);
    for (std::size_t i = 0; i < length; ++i) {
      uint8_t c = row[i].character;
      if (c == 0xC4) {
        out += '-';
      } else {
        term::appendCp437ForTerminal(out, c, /*utf8=*/false, /*cp437=*/true);
      }
    }
    out += "\r\n";
  }
  return out;
}

std::string renderHtml(const WallView& wall) {
  std::vector<PictureRow> rows = drawWallPicture(wall);
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n"
      "<title>Murivex wall</title>\n<style>\n"
      "body{margin:0;background:#000;color:#aaa}\n"
      "pre.wall{margin:0;padding:8px;font:16px/20px \"DejaVu Sans Mono\",\"Courier New\","
      "monospace;background:#000}\n";
  for (int i = 0; i < 16; ++i) {
    char rule[64];
    std::snprintf(rule, sizeof rule, ".f%x{color:%s}\n", i, kCssColors[i]);
    out += rule;
  }
  for (int i = 1; i < 8; ++i) {
    char rule[64];
    std::snprintf(rule, sizeof rule, ".b%x{background:%s}\n", i, kCssColors[i]);
    out += rule;
  }
  out +=
      ".k{animation:blink 1.07s step-end infinite}\n"
      "@keyframes blink{50%{color:transparent}}\n"
      "@media (prefers-reduced-motion:reduce){.k{animation:none}}\n"
      "</style>\n</head>\n<body>\n<pre class=\"wall\">";
  for (const auto& row : rows) {
    std::size_t length = usedLength(row);
    std::size_t i = 0;
    while (i < length) {
      // One span for a run of cells in one look.
      uint8_t attribute = row[i].attribute;
      std::size_t end = i;
      while (end < length && row[end].attribute == attribute) ++end;
      char open[64];
      int background = term::backgroundOf(attribute);
      std::snprintf(open, sizeof open, "<span class=\"f%x%s%s%s\">", attribute & 0x0F,
                    background != 0 ? " b" : "",
                    background != 0 ? std::string(1, "01234567"[background]).c_str() : "",
                    (attribute & 0x80) != 0 ? " k" : "");
      out += open;
      for (; i < end; ++i) appendEscapedHtml(out, term::cp437ToUnicode(row[i].character));
      out += "</span>";
    }
    out += "\n";
  }
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

std::string renderExport(const WallView& wall, ExportFormat format) {
  switch (format) {
    case ExportFormat::kAnsi:
      return renderAnsi(wall);
    case ExportFormat::kText:
      return renderText(wall);
    case ExportFormat::kHtml:
      return renderHtml(wall);
    case ExportFormat::kJson:
      return renderWallJson(wall.entries);
  }
  return {};
}
