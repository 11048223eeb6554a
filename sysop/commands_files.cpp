// The wall as files: written to one (export), replaced from a JSON export
// (restore), and every export the settings file names rewritten (refresh).
#include <cstdio>
#include <cstring>
#include <optional>

#include "board/module_files.h"
#include "board/wall_settings.h"
#include "exports/atomic_file.h"
#include "exports/export_targets.h"
#include "exports/exports.h"
#include "exports/wall_json.h"
#include "files/file_io.h"
#include "sysop/check.h"
#include "sysop/commands.h"

namespace {

// 1 << 20 is 1048576 bytes, the 1 MiB that restore's refusal names in words: change both together.
// It bounds a file and standard input alike.
constexpr std::size_t kRestoreLimit = 1 << 20;

}  // namespace

// The format is settled before the wall is read, so a bad name or extension ends as a usage error
// with nothing touched. --format wins over the extension, and over the default for "-".
int exportCommand(Tool& tool, const CommandArgs& args) {
  const std::string& file = args[0];
  std::optional<board::ExportFormat> format;
  if (tool.options().format) {
    format = board::exportFormatNamed(*tool.options().format);
    if (!format) {
      fail("export: --format=" + *tool.options().format +
           " is not ans, txt, html, html-fragment or json");
      return kUsage;
    }
  } else if (file == "-") {
    // Standard output has no extension to go by. JSON is the form restore reads, so the output can
    // be piped back as it is.
    format = board::ExportFormat::kJson;
  } else {
    format = board::exportFormatOf(file);
    if (!format) {
      fail("export: " + file +
           ": the extension names no format (.ans, .asc, .txt, .htm, .html, .inc, .json; or "
           "--format)");
      return kUsage;
    }
  }
  WallRead wall;
  if (!tool.readWall(wall)) return kFailed;
  std::string bytes =
      exports::renderExport(exports::WallView{wall.entries, tool.templatesForPainting()}, *format);
  if (file == "-") {
    tool.write(bytes);
    // Output may still sit in stdio's buffer; flushing here lets a full disk or closed pipe show
    // in the exit status.
    return std::fflush(stdout) == 0 ? kOk : kFailed;
  }
  std::string fault = exports::writeFileAtomically(file, bytes);
  if (!fault.empty()) {
    fail("export: " + fault);
    return kFailed;
  }
  return kOk;
}

// Reads and parses the whole input before the wall is touched, so each refusal up to
// replaceWallFile leaves the old lines in place. The new entries replace the wall; they are not
// merged with it.
int restoreCommand(Tool& tool, const CommandArgs& args) {
  const std::string& file = args[0];
  std::string text;
  bool tooLarge = false;
  if (file == "-") {
    char buffer[4096];
    std::size_t n;
    // The size test uses <= so that one more read tells a full input from one too long: after
    // exactly 1048576 bytes the next read returns 0 and the text is accepted, while one byte more
    // makes it 1048577 and refused.
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0 && text.size() <= kRestoreLimit)
      text.append(buffer, n);
    tooLarge = text.size() > kRestoreLimit;
  } else {
    files::FileRead read = files::readRegularFile(file, kRestoreLimit, files::Links::kFollow);
    switch (read.status) {
      // Too large is no error yet: it leaves the switch with kRead, so that a file and standard
      // input share the one refusal below.
      case files::ReadStatus::kRead:
      case files::ReadStatus::kTooLarge:
        break;
      case files::ReadStatus::kNotRegular:
        fail("restore: " + file + ": not a regular file");
        return kFailed;
      case files::ReadStatus::kMissing:
      case files::ReadStatus::kError:
        fail("restore: " + file + ": " + std::strerror(read.error));
        return kFailed;
    }
    text = std::move(read.bytes);
    tooLarge = read.status == files::ReadStatus::kTooLarge;
  }
  if (tooLarge) {
    fail("restore: " + file + ": longer than 1 MiB, no wall export");
    return kFailed;
  }
  exports::WallJsonRead read = exports::parseWallJson(text);
  if (!read.ok) {
    // The fault quotes the file's own bytes: shown as the log shows them.
    fail("restore: " + file + ": " +
         logs::harmlessText(read.error, tool.charset() == TerminalCharset::kCp437
                                            ? logs::LogCharset::kCp437
                                            : logs::LogCharset::kUtf8) +
         "; the wall is unchanged");
    return kFailed;
  }
  WallChange change = replaceWallFile(tool.options().module, read.entries);
  if (!change.ok) {
    fail(change.error);
    return kFailed;
  }
  tool.logChange("restored the wall from " + file + ": " + linesCounted(read.entries.size()));
  tool.write("Restored " + linesCounted(read.entries.size()) + ".\n");
  tool.refreshAfterChange(change.entries, tool.log());
  return tool.changed();
}

// Collects failures instead of stopping at the first: status starts at kOk and can only turn to
// kFailed, so every export is tried and the check still runs after a failed one.
int refreshCommand(Tool& tool, const CommandArgs&) {
  // Quiet here: the check below names what is wrong in the settings, once.
  std::vector<board::ExportTarget> targets =
      board::readWallSettings(board::moduleFilesOf(tool.options().module)).exports;
  WallRead wall;
  if (!tool.readWall(wall)) return kFailed;
  exports::WallView view{wall.entries, tool.templatesForPainting()};
  int status = kOk;
  for (const auto& fault : exports::refreshExports(view, targets)) {
    fail("export " + fault);
    status = kFailed;
  }
  // Having no export to write is not a failure; the status is left to the check that follows.
  if (targets.empty()) tool.write("The settings file names no export.\n");
  for (const ModuleProblem& problem : checkModule(tool.options().module, false)) {
    fail(describeProblem(problem));
    status = kFailed;
  }
  return status;
}
