#include "editor/color_entry.h"

#include <string>
#include <string_view>
#include <vector>

#include "editor/text_number.h"
#include "templates/template_paint.h"

namespace editor {

namespace {

// The tokens of a line split at commas. A run of commas is one separator, and
// commas at either end give nothing, so no token is empty; spaces belong to
// the tokens.
std::vector<std::string_view> tokensOf(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ',') {
      ++at;
      continue;
    }
    std::size_t end = line.find(',', at);
    if (end == std::string_view::npos) end = line.size();
    tokens.push_back(line.substr(at, end - at));
    at = end;
  }
  return tokens;
}

}  // namespace

bool readColorList(Console& console, const char* programName, uint8_t* colors, int16_t count) {
  // Input that ended before the line began is an empty line.
  std::string line = console.readLine(kColorLineLimit).value_or(std::string());
  std::vector<std::string_view> tokens = tokensOf(line);
  if (tokens.empty()) {
    console.printError("%s: parse error: no tokens", programName);
    return false;
  }
  colors[0] = colorByteOf(tokens[0]);
  for (int i = 1; i < count; ++i) {
    if (static_cast<std::size_t>(i) >= tokens.size()) {
      console.printError("%s: parse error at token %d", programName, i);
      return false;
    }
    colors[i] = colorByteOf(tokens[static_cast<std::size_t>(i)]);
  }
  return true;
}

void echoColors(Console& console, const uint8_t* colors, int16_t count) {
  for (int i = 0; i < count; ++i) {
    console.setColor(colors[i]);
    console.print("%d ", static_cast<unsigned>(colors[i]));
  }
  console.setColor(kPlainAttribute);
}

void previewTemplate(Console& console, const templates::ColorTemplate* table, int16_t index) {
  // "\r\n" written as a line of its own: the text, then the line's break.
  console.write("\r\n");
  console.write("\n");
  const templates::ColorTemplate& record = table[index];

  if (record.count == 1) {
    console.setColor(record.colors[0]);
    console.write(kPreviewSample);
    console.setColor(kPlainAttribute);
    return;
  }

  // Words are runs of anything but white space (the wall's separators are
  // letters here); white space shows in the colour of the character before it.
  for (const templates::PaintedCell& cell : paintWords(kPreviewSample, record, kPlainAttribute,
                                                       templates::WordBreaks::kWhiteSpaceOnly)) {
    if (cell.painted) console.setColor(cell.attribute);
    console.putChar(cell.character);
  }
  console.setColor(kPlainAttribute);
}

}  // namespace editor
