/*
 * Turns the command line into Options and gives the commands a Tool to run with: wall and template
 * reads, output, the change log and the export refresh. parseOptions fills Options first; the Tool
 * then takes the module path and character sets from it. Errors and warnings go through fail to
 * standard error, while write sends a command's output to standard output. A failed log write sets
 * logFailed_, so changed() gives the right status only when asked after logChange.
 */
#include "sysop/tool.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "board/module_files.h"
#include "board/wall_settings.h"
#include "exports/export_targets.h"

const char* programName = "murivex";

void fail(const std::string& what) {
  std::cerr << programName << ": " << what << "\n";
}

bool parseOptions(int argc, char** argv, Options& options) {
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A single dash makes no option: "-" and "-x" become words, as does whatever follows a "--".
    if (optionsDone || arg.size() < 2 || arg.compare(0, 2, "--") != 0 || arg == "-") {
      options.words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsDone = true;
      continue;
    }
    auto eq = arg.find('=');
    // Splits at the first '=' only: in "--log=a=b" eq is 5, so the name is the 3 characters "log"
    // and the value is "a=b".
    std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    std::optional<std::string> value;
    if (eq != std::string::npos) value = arg.substr(eq + 1);
    // Refuses both "--text" and "--text=": an empty value counts as missing.
    auto needValue = [&]() {
      if (!value || value->empty()) {
        fail("--" + name + " needs a value (--" + name + "=...)");
        return false;
      }
      return true;
    };
    if (name == "module") {
      if (!needValue()) return false;
      options.module = *value;
    } else if (name == "log") {
      if (!needValue()) return false;
      options.log = *value;
    } else if (name == "format") {
      if (!needValue()) return false;
      options.format = *value;
    } else if (name == "owner") {
      if (!needValue()) return false;
      options.owner = *value;
    } else if (name == "text") {
      if (!needValue()) return false;
      options.text = *value;
    } else if (name == "charset") {
      if (!needValue()) return false;
      if (*value == "utf8" || *value == "utf-8") {
        options.charset = TerminalCharset::kUtf8;
      } else if (*value == "cp437") {
        options.charset = TerminalCharset::kCp437;
      } else {
        fail("--charset: " + *value + " is not utf8 or cp437");
        return false;
      }
    } else if (name == "log-charset") {
      if (!needValue()) return false;
      if (*value == "utf8" || *value == "cp437") {
        options.logCharset = *value == "utf8" ? logs::LogCharset::kUtf8 : logs::LogCharset::kCp437;
      } else {
        fail("--log-charset: " + *value + " is not utf8 or cp437");
        return false;
      }
    } else if (name == "json" && !value) {
      options.json = true;
    } else if (name == "help" && !value) {
      options.help = true;
    } else if (name == "version" && !value) {
      options.version = true;
    } else {
      // A flag given a value, such as "--json=1", ends here too, since the flag branches require
      // that there is none.
      fail("unknown option " + arg + " (see " + programName + " --help)");
      return false;
    }
  }
  return true;
}

std::string whoAmI() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_name != nullptr) {
    return pw->pw_name;
  }
  // A uid without a passwd entry still gets a name for the log, such as "uid 1001".
  return "uid " + std::to_string(::getuid());
}

std::string linesCounted(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

// options is kept by reference and must outlive the Tool. logCharset() runs inside this
// initializer list and reads options_, so options_ has to stay declared before log_.
Tool::Tool(const Options& options)
    : options_(options),
      charset_(options.charset ? *options.charset : charsetFromLocale()),
      log_(options.log.empty() ? board::moduleFilesOf(options.module).toolLog : options.log,
           "murivex, the sysop's tool (" + whoAmI() + ")", logCharset()) {
  // The callback holds this, so the Tool must stay where it was constructed.
  log_.onFailure([this](const std::string& why) {
    logFailed_ = true;
    fail("warning: the change is made, but the log " + log_.path() + " cannot be written: " + why);
  });
}

bool Tool::readWall(WallRead& wall) {
  wall = readWallFile(options_.module);
  if (!wall.ok) fail(wall.error);
  return wall.ok;
}

// An unreadable template file gives an empty list and no message, so painting goes on.
std::vector<templates::ColorTemplate> Tool::templatesForPainting() {
  TemplatesRead read = readTemplates(options_.module);
  return read.ok ? read.templates : std::vector<templates::ColorTemplate>{};
}

void Tool::write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void Tool::logChange(const std::string& what) {
  log_.write(whoAmI() + " " + what);
}

std::string Tool::quoted(const board::WallEntry& e) {
  std::string text(1, '"');
  text += board::textOf(e);
  text += "\" by ";
  text += board::authorOf(e);
  return text;
}

std::vector<board::ExportTarget> Tool::exportTargets() {
  board::WallSettings settings = board::readWallSettings(board::moduleFilesOf(options_.module));
  // Faults in the settings only warn; the exports that were read are still returned.
  if (!settings.error.empty()) fail("warning: " + settings.error);
  for (const auto& fault : settings.exportFaults)
    fail("warning: " + settings.path + ": " + board::describeFault(fault));
  return settings.exports;
}

void Tool::refreshAfterChange(const std::vector<board::WallEntry>& entries, logs::HostLog& log) {
  std::vector<board::ExportTarget> targets = exportTargets();
  // Without exports the template file is not read at all.
  if (targets.empty()) return;
  exports::WallView view{entries, templatesForPainting()};
  for (const auto& fault : exports::refreshExports(view, targets)) {
    fail("warning: export " + fault);
    log.write("export failed: " + fault);
  }
}
