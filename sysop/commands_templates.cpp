// Each template of the template file painted on the chooser's sample.
#include "exports/exports.h"
#include "sysop/commands.h"

// Draws one sample row for each template, numbered from 1 in file order, and writes the rows to
// the terminal in its character set.
int templatesCommand(Tool& tool, const CommandArgs&) {
  TemplatesRead read = readTemplates(tool.options().module);
  if (!read.ok) {
    fail(read.error);
    return kFailed;
  }
  if (read.templates.empty()) {
    tool.write("The template file holds no template.\n");
    return kOk;
  }
  exports::WallView view{{}, read.templates};
  std::vector<exports::PictureRow> rows;
  for (int n = 1; n <= static_cast<int>(read.templates.size()); ++n) {
    rows.push_back(exports::drawTemplateSample(view, n));
  }
  // Being static, it can be used in the lambda without a capture.
  static TerminalCharset charset;
  charset = tool.charset();
  tool.write(exports::encodeAnsiRows(
      rows, [](std::string& out, uint8_t c) { appendForTerminal(out, c, charset); }, "\n"));
  return kOk;
}
