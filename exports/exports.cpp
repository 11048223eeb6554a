#include "exports/exports.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "exports/wall_json.h"
#include "files/file_io.h"
#include "term/ansi.h"
#include "term/cp437.h"

namespace exports {

namespace {

// A cell that shows nothing but the black of an empty screen.
bool isEmpty(const templates::PaintedCell& cell) {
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

// The wall's own rows (title, rules, author and date, the empty wall's
// message) keep their look with two colours lifted just enough to read at
// 4.5:1 on black: dark grey and light blue. An entry's line keeps the exact
// PC colours its template gives, as the door shows it.
constexpr const char* kReadableDarkGrey = "#767676";
constexpr const char* kReadableLightBlue = "#6262ff";

// Every rule is scoped to the wall's own element, so that the same sheet
// serves the page and a fragment inside a board's page. The picture is 79
// cells in a monospace font of 16px where that fits; in a narrower box the
// font shrinks with the box's width (down to 12px), and below that a row
// wraps, a rule is cut at the edge, and an author row's leading blanks give
// way so that the author and date end at the edge.
std::string htmlStyleSheet() {
  std::string css =
      ".murivex-wall{container-type:inline-size;background:#000;color:#aaa}\n"
      ".murivex-wall .w{margin:0;padding:8px;font:16px/1.25 \"DejaVu Sans Mono\","
      "\"Courier New\",monospace;font-size:clamp(12px,(100cqi - 16px) / 47.6,16px);"
      "text-align:left}\n"
      ".murivex-wall .w>div{min-height:1.25em;white-space:pre-wrap;overflow-wrap:anywhere}\n"
      ".murivex-wall .i{display:inline-block}\n"
      ".murivex-wall .w>.l{padding-left:5ch;text-indent:-5ch}\n"
      ".murivex-wall .w>.x{white-space:pre;overflow:hidden}\n";
  char rule[96];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(rule, sizeof rule, ".murivex-wall .f%x{color:%s}\n", i, kCssColors[i]);
    css += rule;
  }
  std::snprintf(rule, sizeof rule, ".murivex-wall .c .f8{color:%s}\n", kReadableDarkGrey);
  css += rule;
  std::snprintf(rule, sizeof rule, ".murivex-wall .c .f9{color:%s}\n", kReadableLightBlue);
  css += rule;
  for (int i = 1; i < 8; ++i) {
    std::snprintf(rule, sizeof rule, ".murivex-wall .b%x{background:%s}\n", i, kCssColors[i]);
    css += rule;
  }
  css +=
      ".murivex-wall .k{animation:murivex-blink 1.07s step-end infinite}\n"
      "@keyframes murivex-blink{50%{color:transparent}}\n"
      "@media (prefers-reduced-motion:reduce){.murivex-wall .k{animation:none}}\n";
  return css;
}

const char* rowClass(board::RowRole role) {
  switch (role) {
    case board::RowRole::kLine:
      return " class=\"l\"";
    case board::RowRole::kRule:
      return " class=\"c x\"";
    case board::RowRole::kBlank:
      return "";
    case board::RowRole::kTitle:
    case board::RowRole::kEmptyWall:
    case board::RowRole::kAuthor:
      break;
  }
  return " class=\"c\"";
}

// One row as one span for each run of cells in one look. The leading blanks
// of an author row or the empty wall's message are a gap that shrinks in a
// narrow box; an entry's line wraps under its text, past its number.
void appendHtmlRow(std::string& out, const PictureRow& row, board::RowRole role) {
  out += "<div";
  out += rowClass(role);
  out += ">";
  std::size_t length = usedLength(row);
  std::size_t i = 0;
  bool gives = role == board::RowRole::kAuthor || role == board::RowRole::kEmptyWall;
  while (gives && i < length && isEmpty(row[i])) ++i;
  if (i > 0 && i < length) {
    char gap[128];
    std::snprintf(gap, sizeof gap,
                  "<span class=\"i\" style=\"width:%zuch;max-width:calc(100%% - %zu.5ch)\">"
                  "</span>",
                  i, length - i);
    out += gap;
  }
  while (i < length) {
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
  out += "</div>\n";
}

// The wall's element: with its style sheet inside for a fragment, which
// must bring everything it needs into a page that is not its own.
std::string htmlWall(const WallView& wall, bool withStyles) {
  std::vector<board::RowRole> roles;
  std::vector<PictureRow> rows = drawWallPicture(wall, &roles);
  std::string out = "<div class=\"murivex-wall\">\n";
  if (withStyles) out += "<style>\n" + htmlStyleSheet() + "</style>\n";
  out += "<div class=\"w\">\n";
  for (std::size_t r = 0; r < rows.size(); ++r) appendHtmlRow(out, rows[r], roles[r]);
  out += "</div>\n</div>\n";
  return out;
}

}  // namespace

std::string encodeAnsiRows(const std::vector<PictureRow>& rows, AppendCharacter appendCharacter,
                           const char* lineEnd) {
  std::string out = "\x1b[0m";
  int shown = term::kResetAttribute;
  for (const auto& row : rows) {
    std::size_t length = usedLength(row);
    for (std::size_t i = 0; i < length; ++i) {
      const templates::PaintedCell& cell = row[i];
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
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>Murivex wall</title>\n<style>\nbody{margin:0;background:#000}\n" +
         htmlStyleSheet() + "</style>\n</head>\n<body>\n" + htmlWall(wall, false) +
         "</body>\n</html>\n";
}

std::string renderHtmlFragment(const WallView& wall) {
  return htmlWall(wall, true);
}

std::string renderExport(const WallView& wall, board::ExportFormat format) {
  switch (format) {
    case board::ExportFormat::kAnsi:
      return renderAnsi(wall);
    case board::ExportFormat::kText:
      return renderText(wall);
    case board::ExportFormat::kHtml:
      return renderHtml(wall);
    case board::ExportFormat::kHtmlFragment:
      return renderHtmlFragment(wall);
    case board::ExportFormat::kJson:
      return renderWallJson(wall.entries);
  }
  return {};
}

}  // namespace exports
