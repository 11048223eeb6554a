/*
 * Runs the question-and-answer session that builds colour templates and appends the accepted ones
 * to the template file. Each pass of the loop in runEditor fills one slot of an in-memory table,
 * shows it back and asks whether to save it; only a successful save moves on to the next slot. The
 * table outlives the file, so the preview paints from memory even after the file is closed. The
 * key readers return an empty optional when input ends, and the loop turns that into a failing
 * exit status.
 */
#include "editor/dialogue.h"

#include <cstring>
#include <iterator>
#include <string>

#include "editor/arguments.h"
#include "editor/color_entry.h"
#include "editor/template_file.h"
#include "editor/text_number.h"
#include "templates/color_template.h"

namespace editor {

namespace {

// The CP437 line characters of the help table.
#define VLINE "\xB3"
#define HLINE "\xCD"
#define CROSS "\xD8"

// The sixteen colours by number. A colour's foreground value is its number;
// the first eight can be backgrounds too, their value the number times 16.
constexpr const char* kColorNames[] = {
    "BLACK",    "BLUE",         "GREEN",    "CYAN",      "RED",        "MAGENTA",
    "BROWN",    "LIGHTGRAY",    "DARKGRAY", "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN",
    "LIGHTRED", "LIGHTMAGENTA", "YELLOW",   "WHITE",
};

// Shared ending for the prompts answered by single keys. The colour list does not come through
// here: readColorList takes ended input for an empty line and prints its own parse error.
int inputEnded(Console& console, const char* programName) {
  console.printError("%s: input ended before the dialogue did\n", programName);
  return kExitFailed;
}

}  // namespace

// The first loop leaves name behind the last separator of either kind, so "BIN/ColorEdit" becomes
// "coloredit"; a path that ends in a separator gives an empty name.
void formProgramName(const char* argv0, char (&programName)[kProgramNameSize]) {
  const char* name = argv0;
  for (const char* p = argv0; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  std::size_t i = 0;
  // Testing i + 1 keeps one place free: i stops at 14 at the latest, the last index of the 15-byte
  // array, where the terminator goes.
  for (; i + 1 < kProgramNameSize && name[i] != '\0'; ++i) {
    char c = name[i];
    programName[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  programName[i] = '\0';
}

std::optional<bool> askYesNo(Console& console) {
  for (;;) {
    std::optional<term::Key> key = console.readKey();
    if (!key) return std::nullopt;
    if (key->kind != term::KeyKind::kChar) continue;
    if (key->ch == 'N' || key->ch == 'n') {
      console.write("No");
      return false;
    }
    if (key->ch == 'Y' || key->ch == 'y') {
      console.write("Yes");
      return true;
    }
  }
}

std::optional<int16_t> readNumber(Console& console, int16_t low, int16_t high) {
  constexpr std::size_t kMaxKept = 4;
  std::string kept;
  for (;;) {
    std::optional<term::Key> key = console.readKey();
    if (!key) return std::nullopt;
    bool isChar = key->kind == term::KeyKind::kChar;
    // Left erases just as Backspace does, since there is no cursor movement inside the number.
    // Backspace may arrive as 0x08 or as 0x7F, depending on the terminal.
    if (key->kind == term::KeyKind::kLeft || (isChar && (key->ch == 0x08 || key->ch == 0x7F))) {
      if (!kept.empty()) {
        kept.pop_back();
        // "\b" only moves the cursor, so the blank overwrites the character and the second "\b"
        // steps back onto the freed column.
        console.write("\b \b");
      }
      continue;
    }
    if (!isChar) continue;
    // Enter: CR as the key sends it, LF as the terminal hands it on.
    if (key->ch == '\r' || key->ch == '\n') break;
    // Keys beyond the fourth are neither kept nor echoed, so the screen matches what is kept and
    // each erase removes one character from both. Any character is accepted here, not just digits;
    // making a number of it is left to boundedNumber, which also gets the empty string when Enter
    // comes first.
    if (kept.size() < kMaxKept) {
      kept += static_cast<char>(key->ch);
      console.putChar(key->ch);
    }
  }
  return boundedNumber(kept, low, high);
}

void showColorHelp(Console& console) {
  console.write("\r\n\n");
  // The line characters must stay literals of their own: inside one literal, the F of "Fore." and
  // the B of "Back." would be read as further hex digits of the \x escape.
  console.print("         %-13s" VLINE "Fore." VLINE "Back.\r\n", "Color");
  console.write(
      "        " HLINE HLINE HLINE HLINE HLINE HLINE HLINE HLINE HLINE HLINE HLINE HLINE HLINE HLINE
          CROSS HLINE HLINE HLINE HLINE HLINE CROSS HLINE HLINE HLINE HLINE HLINE HLINE "\r\n");
  for (int colour = 0; colour < static_cast<int>(std::size(kColorNames)); ++colour) {
    // Colour 6 gives 96 and colour 7 gives 112; from 8 on the product would reach 128, the value
    // that stands for blinking.
    std::string background = colour < 8 ? std::to_string(colour * 16) : "No";
    console.print("         %-13s" VLINE "%3d  " VLINE "%4s  \r\n", kColorNames[colour], colour,
                  background.c_str());
  }
  console.write("To create a color value: add the foreground and background\r\n");
  console.write("colors. For example, White on Brown is 15 + 96 = 111. If you\r\n");
  console.write("want blinking characters, add 128 to the result above.\r\n");
}

int runEditor(Console& console, const char* argv0) {
  char programName[kProgramNameSize];
  formProgramName(argv0, programName);
  console.writeError(bannerLine(programName));

  TemplateFile file;
  // Every outcome but kReady returns before the first question, so nobody types in a template that
  // has no file to go to.
  switch (file.begin()) {
    case TemplateFile::Begun::kReady:
      break;
    case TemplateFile::Begun::kCannotCreate:
      console.printError("%s: couldn't create color definition file.", programName);
      return kExitFailed;
    case TemplateFile::Begun::kBackupFailed:
      console.printError("%s: couldn't keep %s as %s (%s); no file was changed.", programName,
                         templates::kTemplateFileName, kTemplateBackupName,
                         std::strerror(file.error()));
      return kExitFailed;
    case TemplateFile::Begun::kLink:
      console.printError("%s: %s is a symbolic link; no file was changed.", programName,
                         file.linkName());
      return kExitFailed;
  }

  // Every entry is built in the record after the saved ones; one that is not
  // saved stays there, and the colour bytes behind the next entry's count
  // keep what it left.
  templates::ColorTemplate table[templates::kMaxTemplates] = {};
  int savedCount = 0;
  bool finished = false;

  while (!finished) {
    // savedCount is both the number of saved records and the index of the free slot: with two
    // saved, table[2] is filled and announced as definition 3. The index stays inside the table
    // because the loop ends once savedCount reaches kMaxTemplates.
    templates::ColorTemplate& record = table[savedCount];
    console.print("\r\n\nColor definition %d of %d possible.\r\n", savedCount + 1,
                  templates::kMaxTemplates);

    console.print("Colors in this entry (%d-%d): ", templates::kMinTemplateColors,
                  templates::kMaxTemplateColors);
    std::optional<int16_t> count =
        readNumber(console, templates::kMinTemplateColors, templates::kMaxTemplateColors);
    if (!count) return inputEnded(console, programName);
    record.count = static_cast<int8_t>(*count);

    console.write("\r\nRestart indexing on words? (y/n) ");
    std::optional<bool> restart = askYesNo(console);
    if (!restart) return inputEnded(console, programName);
    record.restart = *restart ? 1 : 0;

    console.write("\r\nDo you need help with color values? (y/n) ");
    std::optional<bool> help = askYesNo(console);
    if (!help) return inputEnded(console, programName);
    if (*help) showColorHelp(console);

    console.print("\r\nEnter %d %s:\r\n", record.count,
                  record.count == 1 ? "value" : "values, comma-separated");
    // A list that is too short ends the whole program, not just this entry; the message has
    // already been printed by then.
    if (!readColorList(console, programName, record.colors, record.count)) return kExitFailed;

    console.print("\r\nThis is what I got for entry %d:\r\n", savedCount + 1);
    console.print("Colors: %d\r\n", record.count);
    console.print("Restart: %s\r\n", record.restart != 0 ? "Yes" : "No");
    console.write("Color values: ");
    echoColors(console, record.colors, record.count);

    console.write("\r\nSave this entry? (y/n) ");
    std::optional<bool> save = askYesNo(console);
    if (!save) return inputEnded(console, programName);
    if (*save) {
      // The count rises only after append succeeds, so the slots below savedCount are exactly the
      // records the file accepted. A declined entry leaves the count alone and the next pass
      // overwrites its slot.
      if (!file.append(record)) {
        console.printError("%s: error writing color definition.", programName);
        file.close();
        return kExitWriteFailed;
      }
      ++savedCount;
      if (savedCount == templates::kMaxTemplates) {
        console.printError("\n%s: cannot save more colors. This was last.", programName);
        file.close();
        finished = true;
      }
    }

    // Skipped when the table has just filled up, as no further entry could be taken. The colour
    // test below is still offered in that last pass, because finished is looked at only at the top
    // of the loop.
    if (!finished) {
      console.write("\r\nEnter another definition? (y/n) ");
      std::optional<bool> another = askYesNo(console);
      if (!another) return inputEnded(console, programName);
      if (!*another) {
        file.close();
        finished = true;
      }
    }

    console.write("\r\nDo you want to test the colors? (y/n) ");
    std::optional<bool> test = askYesNo(console);
    if (!test) return inputEnded(console, programName);
    if (*test) {
      // Paints all the entries saved so far, not just the latest; with none saved, a yes shows
      // nothing.
      for (int16_t i = 0; i < savedCount; ++i) previewTemplate(console, table, i);
    }
  }
  return kExitDone;
}

}  // namespace editor
