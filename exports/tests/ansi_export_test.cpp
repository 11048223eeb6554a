// The ANSI display file replayed through a terminal emulator shows the wall
// screen's rows cell by cell; its SAUCE record is what ANSI art tools read;
// the plain-text form holds the same rows without a colour.
#include <gtest/gtest.h>
#include <vterm.h>

#include "export_fixture.h"
#include "exports/exports.h"
#include "term/ansi.h"
#include "term/cp437.h"
#include "testing/vterm_cells.h"

namespace exports {

namespace {

uint32_t littleEndian(const std::string& bytes, std::size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i)
    v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

// What a CP437 terminal does with the file's bytes, for an emulator that reads
// UTF-8: escape sequences and line ends as they are, every other byte as the
// glyph CP437 shows for it.
std::string asCp437Terminal(const std::string& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    auto byte = static_cast<uint8_t>(data[i]);
    if (byte == 0x1B) {
      std::size_t end = data.find_first_of("ABCDHJKm", i);
      out += data.substr(i, end - i + 1);
      i = end;
    } else if (byte == '\r' || byte == '\n') {
      out += static_cast<char>(byte);
    } else {
      term::appendCp437AsUtf8(out, byte);
    }
  }
  return out;
}

TEST(AnsiExport, ReplayedIsTheWallScreenCellByCell) {
  WallView wall = sampleWall();
  vhost::VirtualHost host;
  showOnVirtualScreen(host, wall);

  std::string file = renderAnsi(wall);
  std::size_t eof = file.size() - kSauceSize - 1;
  ASSERT_EQ(file[eof], '\x1a');
  std::string data = file.substr(0, eof);
  // Colours and line ends only: no cursor move, no clear that would spoil a
  // logon screen around it.
  for (std::size_t at = data.find('\x1b'); at != std::string::npos;
       at = data.find('\x1b', at + 1)) {
    std::size_t end = data.find_first_not_of("[0123456789;", at + 1);
    ASSERT_NE(end, std::string::npos);
    ASSERT_EQ(data[end], 'm') << "sequence at byte " << at;
  }

  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  std::string replay = asCp437Terminal(data);
  vterm_input_write(vt, replay.data(), replay.size());

  int pictureRows = static_cast<int>(3 + 2 * wall.entries.size() + 2);
  for (int row = 1; row <= pictureRows; ++row) {
    int screenRow = row == pictureRows ? 23 : row;
    for (int column = 1; column <= kPictureWidth; ++column) {
      VTermPcCell seen = vtermPcCell(screen, column, row);
      const auto& want = host.cell(column, screenRow);
      std::string where = "row " + std::to_string(screenRow) + " column " + std::to_string(column);
      ASSERT_EQ(seen.ch, term::cp437ToUnicode(want.ch)) << where;
      if (want.ch == ' ') {
        ASSERT_EQ(term::backgroundOf(seen.attribute), term::backgroundOf(want.attribute)) << where;
      } else {
        ASSERT_EQ(seen.attribute, want.attribute) << where;
      }
    }
  }
  // The file ends at column 1 below its last row.
  EXPECT_EQ(vtermCursorRow(vt), pictureRows + 1);
  EXPECT_EQ(vtermCursorColumn(vt), 1);
  vterm_free(vt);
}

TEST(AnsiExport, SauceRecordAsArtToolsReadIt) {
  WallView wall = sampleWall();
  std::string file = renderAnsi(wall);
  ASSERT_GT(file.size(), kSauceSize + 1);
  std::string sauce = file.substr(file.size() - kSauceSize);
  EXPECT_EQ(sauce.substr(0, 7), "SAUCE00");
  EXPECT_EQ(sauce.substr(7, 35), "Murivex wall" + std::string(23, ' '));
  EXPECT_EQ(sauce.substr(42, 40), std::string(40, ' '));  // author and group: none
  for (std::size_t i = 82; i < 90; ++i)
    EXPECT_TRUE(sauce[i] >= '0' && sauce[i] <= '9');  // CCYYMMDD
  std::size_t dataSize = file.size() - kSauceSize - 1;
  EXPECT_EQ(littleEndian(sauce, 90, 4), dataSize);  // file size, without SAUCE
  EXPECT_EQ(sauce[94], 1);                          // data type: character
  EXPECT_EQ(sauce[95], 1);                          // file type: ANSi
  EXPECT_EQ(littleEndian(sauce, 96, 2), 80u);       // width
  EXPECT_EQ(littleEndian(sauce, 98, 2), 3 + 2 * wall.entries.size() + 2);  // lines
  EXPECT_EQ(littleEndian(sauce, 100, 4), 0u);
  EXPECT_EQ(sauce[104], 0);  // no comment block
  EXPECT_EQ(sauce[105], 0);  // flags: blink is blink, not bright backgrounds
  EXPECT_EQ(sauce.substr(106, 22), std::string("IBM VGA") + std::string(15, '\0'));
  // The lines the record counts are the CR LF lines of the data.
  std::size_t lines = 0;
  for (std::size_t at = file.find("\r\n"); at < dataSize; at = file.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, littleEndian(sauce, 98, 2));
}

TEST(TextExport, SameRowsWithoutColour) {
  WallView wall = sampleWall();
  std::string text = renderText(wall);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  auto rows = drawWallPicture(wall);
  std::size_t start = 0;
  for (const auto& row : rows) {
    std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    std::string line = text.substr(start, end - start);
    start = end + 2;
    std::string want;
    for (const auto& cell : row) {
      uint8_t c = cell.character;
      want += c == 0xC4 ? '-' : (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    want.erase(want.find_last_not_of(' ') + 1);
    EXPECT_EQ(line, want);
  }
  EXPECT_EQ(start, text.size());
  EXPECT_NE(text.find("Restart at every word"), std::string::npos);
  EXPECT_NE(text.find(std::string(77, '-')), std::string::npos);
}

TEST(ExportFormat, ChosenByExtension) {
  struct Case {
    std::string path;
    std::optional<board::ExportFormat> format;
  } cases[] = {
      {"/sbbs/text/menu/wall.ans", board::ExportFormat::kAnsi},
      {"WALL.ANS", board::ExportFormat::kAnsi},
      {"wall.asc", board::ExportFormat::kText},
      {"wall.txt", board::ExportFormat::kText},
      {"/var/www/wall.html", board::ExportFormat::kHtml},
      {"wall.HTM", board::ExportFormat::kHtml},
      {"/var/www/include/wall.inc", board::ExportFormat::kHtmlFragment},
      {"wall.json", board::ExportFormat::kJson},
      {"wall.dat", std::nullopt},
      {"wall", std::nullopt},
      {"dir.ans/wall", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(board::exportFormatOf(c.path), c.format) << c.path;
  EXPECT_EQ(board::exportFormatNamed("html-fragment"), board::ExportFormat::kHtmlFragment);
}

}  // namespace

}  // namespace exports
